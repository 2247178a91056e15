// The import options the designer gives LibreOffice, tried on LibreOffice
// itself: the CSV files the export writes, in CP932 and in UTF-8, converted
// headless with those options, read back with openpyxl.
#include "export/csv_export.h"
#include "export/document_launch.h"
#include "support/connected_app.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// The workbook's first sheet, each cell as openpyxl gives it: text as is,
// a date as YYYY-MM-DD, a number as JSON writes it.
QJsonArray sheetRows(const QString &workbook)
{
    // The script runs under /usr/bin/python3 by full path, the same path the test checks before it
    // skips. The workbook arrives as sys.argv[1], so a Japanese name needs no quoting inside the
    // script.
    QProcess python;
    python.start(u"/usr/bin/python3"_s,
                 {u"-c"_s, u"import json, sys, datetime, openpyxl\n"
                           u"ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                           u"cell = lambda v: v.date().isoformat() if isinstance(v, datetime.datetime) else v\n"
                           u"print(json.dumps([[cell(c.value) for c in r] for r in ws.iter_rows()]))\n"_s,
                  workbook});
    // A timeout or a non-zero exit only logs the error output, and whatever was printed is still
    // parsed. Output that is not a JSON array gives an empty array, which then fails the
    // comparison in the test.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qWarning() << python.readAllStandardError();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace

class TestLibreOfficeImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The integer is turned back into csv_format::Encoding both for the export and for the import
    // filter, so the file that is written and the options LibreOffice is given always match.
    void japaneseTextAndDatesComeThrough_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::newRow("CP932") << int(csv_format::Encoding::Cp932);
        QTest::newRow("UTF-8") << int(csv_format::Encoding::Utf8);
        QTest::newRow("UTF-8 with BOM") << int(csv_format::Encoding::Utf8Bom);
    }
    void japaneseTextAndDatesComeThrough()
    {
        QFETCH(int, encoding);
        const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
        if (soffice.isEmpty())
            QSKIP("LibreOffice is not installed (scripts/setup.sh installs it)");
        if (!QFile::exists(u"/usr/bin/python3"_s))
            QSKIP("no /usr/bin/python3 with openpyxl");
        REQUIRE_BACKEND("sqlite");
        ConnectedApp db(*backend);
        RecordingSeams recording(db.app);
        RunSeams seams = recording.seams();
        QTemporaryDir dir;

        ExportRequest request;
        request.statement = u"SELECT 伝票番号, 商品名, 数量, 日付 FROM 売上 WHERE 伝票番号 IN (1, 2, 6) ORDER BY 伝票番号"_s;
        request.fileName = dir.filePath(u"売上.csv"_s);
        request.items = {{u"伝票番号"_s, 4}, {u"商品名"_s, 12}, {u"数量"_s, 4}, {u"日付"_s, 9}};
        request.encoding = csv_format::Encoding(encoding);
        // Nothing sets the cancel flag, so runExport runs to the end. A throw fails the test with
        // the messages the prompts collected, which say why the export stopped.
        const std::atomic<bool> cancelled{false};
        ExportResult exported;
        try {
            exported = runExport(db.app, seams, request, cancelled);
        } catch (...) {
            QFAIL(qPrintable(db.prompts.messages.join(u'\n')));
        }
        // Only a result of 0 goes on to LibreOffice, so a failed export is reported here and not
        // as a wrong sheet.
        QCOMPARE(exported.result, qint16(0));

        QProcess office;
        office.setWorkingDirectory(dir.path());
        // The profile is placed in the temporary folder, so the headless run neither reads nor
        // changes the user's own LibreOffice settings. --convert-to with --outdir writes 売上.xlsx
        // beside the CSV, keeping its base name, and sheetRows reads that file.
        office.start(soffice, {u"-env:UserInstallation=file://"_s + dir.filePath(u"profile"_s), u"--headless"_s,
                               u"--norestore"_s,
                               u"--infilter="_s + document_launch::libreOfficeCsvFilter(csv_format::Encoding(encoding)),
                               u"--convert-to"_s, u"xlsx"_s, u"--outdir"_s, dir.path(), request.fileName});
        QVERIFY(office.waitForFinished(180000));
        QCOMPARE(office.exitCode(), 0);

        const QJsonArray rows = sheetRows(dir.filePath(u"売上.xlsx"_s));
        // Row 2 keeps its comma inside one cell, so the quoting came through. Row 6 holds a
        // full-width tilde and a circled digit, which must survive the trip through the file's
        // character set. Bare numbers such as 10 show that the cells became numbers, not text.
        const QJsonArray expected = QJsonDocument::fromJson(
            u"[[\"伝票番号\",\"商品名\",\"数量\",\"日付\"],"
            u"[1,\"りんご\",10,\"2024-01-05\"],"
            u"[2,\"みかん, 箱入り\",3,\"2024-01-06\"],"
            u"[6,\"波ダッシュ～と丸数字①\",5,\"2024-03-10\"]]"_s.toUtf8()).array();
        // Both sides go through the same compact JSON, so a failure prints each sheet as one line,
        // and the order of rows and cells counts.
        QCOMPARE(QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)),
                 QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Compact)));
    }
};

QTEST_GUILESS_MAIN(TestLibreOfficeImport)
#include "test_libreoffice_import.moc"
