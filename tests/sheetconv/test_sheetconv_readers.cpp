// sheetconv with the spreadsheet programs its users have: templates saved
// by LibreOffice, Gnumeric and openpyxl (each stores the same formats its
// own way), and its output opened in LibreOffice, which shows only what it
// computes or finds cached.

#include "reader_templates.h"
#include "sheetconv_support.h"

#include <QRegularExpression>
#include <QTest>

using namespace sheetconv_test;
using namespace Qt::StringLiterals;

namespace {

// One cell per format on sheet "Data", column A, and a value beside each
// so that every program keeps the cell: General (bold), text, a date
// format, a number format, a date and time format, General again (plain).
const char *const kMakeFormats = R"PY(
import sys
import openpyxl
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
formats = [None, "@", "yyyy年m月d日", "#,##0", "yyyy/m/d h:mm", "@", None]
for row, f in enumerate(formats, start=1):
    ws.cell(row, 1, "old")
    if f:
        ws.cell(row, 1).number_format = f
    ws.cell(row, 2, row)
ws["A1"].font = Font(bold=True)
wb.save(sys.argv[1])
print("{}")
)PY";

// A list with a table over it and totals on another sheet, saved with the
// totals of its template rows cached (999), as a program that computed them
// would: sheet "Data" with table T_Data over A1:C4 (name, qty, price) and a
// total of its own in E1; sheet "集計" with totals over a range, over the
// table's column and a count.
const char *const kMakeTotals = R"PY(
import re, sys, zipfile
import openpyxl
from openpyxl.worksheet.table import Table, TableStyleInfo
path = sys.argv[1]
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws.append(["name", "qty", "price"])
for i in range(3):
    ws.append(["old%d" % i, 100, 7])
table = Table(displayName="T_Data", ref="A1:C4")
table.tableStyleInfo = TableStyleInfo(name="TableStyleMedium9", showRowStripes=True)
ws.add_table(table)
ws["E1"] = "=SUM(B2:B1000)"
ws["G2"] = "keep"
s = wb.create_sheet("集計")
s["A1"] = "=SUM(Data!B2:B1000)"
s["A2"] = "=SUM(T_Data[qty])"
s["A3"] = "=COUNT(T_Data[qty])"
s["A4"] = "=SUMPRODUCT(T_Data[qty],T_Data[price])"
wb.save(path)
with zipfile.ZipFile(path) as z:
    parts = {n: z.read(n) for n in z.namelist()}
for n in parts:
    if n.startswith("xl/worksheets/sheet"):
        xml = parts[n].decode()
        xml = re.sub(r"(<f>[^<]*</f>)(<v\s*/>|<v></v>)?", r"\1<v>999</v>", xml)
        parts[n] = xml.encode()
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    for n, data in parts.items():
        z.writestr(n, data)
print("{}")
)PY";

struct Program {
    const char *name;
    QString book;  // the template it saved
};

} // namespace

class TestSheetconvReaders : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    QString m_dir;
    QMap<QString, QJsonObject> m_formatsBefore, m_formatsAfter;  // by program
    QString m_totals;  // the totals template
    QMap<QString, QString> m_reports;  // the report template, by the program that made it
    int m_serial = 0;

    // LibreOffice with a profile of its own, so that runs side by side do not meet.
    bool soffice(const QStringList &args, QString &error)
    {
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral("soffice"),
                QStringList{u"-env:UserInstallation=file://"_s + m_tmp.filePath(u"lo-profile"_s), u"--headless"_s,
                            u"--norestore"_s}
                    + args);
        if (!p.waitForFinished(300000)) {
            p.kill();
            error = u"soffice did not finish"_s;
            return false;
        }
        error = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Each sheet of the workbook as LibreOffice computes it, as CSV lines, by sheet name.
    QMap<QString, QStringList> computed(const QString &book)
    {
        const QString out = m_tmp.filePath(u"csv %1"_s.arg(++m_serial));
        QDir().mkpath(out);
        QString error;
        // The last field picks the sheets: -1 all of them, each into BOOK-SHEET.csv.
        const QString filter = u"csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"_s;
        if (!soffice({u"--convert-to"_s, filter, u"--outdir"_s, out, book}, error))
            qWarning("soffice: %s", qPrintable(error));
        QMap<QString, QStringList> sheets;
        const QString prefix = QFileInfo(book).completeBaseName() + u'-';
        for (const QFileInfo &f : QDir(out).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            if (f.fileName().startsWith(prefix) && file.open(QIODevice::ReadOnly)) {
                sheets[f.completeBaseName().mid(prefix.size())] =
                    QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
            }
        }
        return sheets;
    }

    QString csvWith(const Records &records)
    {
        const QString path = m_dir + u"/データ %1.csv"_s.arg(++m_serial);
        if (!writeCsv(path, records))
            qFatal("cannot write the CSV file");
        return path;
    }

    QString copyOf(const QString &book)
    {
        const QString path = m_dir + u"/ブック %1.xlsx"_s.arg(++m_serial);
        QFile::copy(book, path);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_dir = m_tmp.filePath(u"作業 フォルダ"_s);
        QVERIFY(QDir().mkpath(m_dir));

        // The formats template as openpyxl writes it, and as LibreOffice and Gnumeric save it again.
        const QString made = m_dir + u"/openpyxl.xlsx"_s;
        const QJsonObject result = runPython(kMakeFormats, {made});
        QVERIFY2(!result.contains(u"error"_s), qPrintable(result[u"error"_s].toString()));
        const QString libreOffice = m_tmp.filePath(u"libreoffice"_s);
        QVERIFY(QDir().mkpath(libreOffice));
        QString error;
        QVERIFY2(soffice({u"--convert-to"_s, u"xlsx:Calc MS Excel 2007 XML"_s, u"--outdir"_s, libreOffice, made}, error),
                 qPrintable(error));
        QProcess gnumeric;
        gnumeric.start(u"ssconvert"_s, {made, m_dir + u"/gnumeric.xlsx"_s});
        QVERIFY(gnumeric.waitForFinished(120000));
        QVERIFY2(gnumeric.exitCode() == 0, gnumeric.readAllStandardError().constData());

        const QMap<QString, QString> templates{{u"openpyxl"_s, made},
                                               {u"LibreOffice"_s, libreOffice + u"/openpyxl.xlsx"_s},
                                               {u"Gnumeric"_s, m_dir + u"/gnumeric.xlsx"_s}};
        // Into each cell: a date (or a number) as the export writes it.
        const QString csv = csvWith({{{u"2024-01-31"_s, false}}, {{u"2024-01-31"_s, true}}, {{u"2024-01-31"_s, false}},
                                     {{u"2024-01-31"_s, false}}, {{u"2024-01-31 12:30:00"_s, false}},
                                     {{u"0123"_s, false}, {u"5"_s, false}}, {{u"42"_s, false}}});
        for (auto it = templates.begin(); it != templates.end(); ++it) {
            const QString book = copyOf(it.value());
            m_formatsBefore[it.key()] = dumpWorkbook(book);
            const Run run = runSheetconv({csv, book, u"-Sheet:Data"_s, u"-Row:1"_s, u"-Col:1"_s});
            QVERIFY2(run.exitCode == 0, qPrintable(it.key() + u": "_s + run.err));
            m_formatsAfter[it.key()] = dumpWorkbook(book);
        }

        // The report template as LibreOffice saves it from a flat ODS, and as openpyxl makes it.
        const QString flat = m_dir + u"/report.fods"_s;
        QFile fods(flat);
        QVERIFY(fods.open(QIODevice::WriteOnly) && fods.write(reader_templates::kFlatOds) > 0);
        fods.close();
        const QString saved = m_tmp.filePath(u"report"_s);
        QVERIFY(QDir().mkpath(saved));
        QVERIFY2(soffice({u"--convert-to"_s, u"xlsx:Calc MS Excel 2007 XML"_s, u"--outdir"_s, saved, flat}, error),
                 qPrintable(error));
        m_reports[u"LibreOffice"_s] = saved + u"/report.xlsx"_s;
        m_reports[u"openpyxl"_s] = m_dir + u"/report openpyxl.xlsx"_s;
        const QJsonObject report = runPython(reader_templates::kMakeOpenpyxl, {m_reports[u"openpyxl"_s]});
        QVERIFY2(!report.contains(u"error"_s), qPrintable(report[u"error"_s].toString()));

        m_totals = m_dir + u"/集計 ひな形.xlsx"_s;
        const QJsonObject totals = runPython(kMakeTotals, {m_totals});
        QVERIFY2(!totals.contains(u"error"_s), qPrintable(totals[u"error"_s].toString()));
    }

    // Each program's General, text and date formats are known by what they
    // mean, whatever id the program gave them.
    void numberFormatsByMeaning_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("format");  // empty: the format the cell had
        for (const char *program : {"openpyxl", "LibreOffice", "Gnumeric"}) {
            const QString p = QString::fromLatin1(program);
            QTest::addRow("%s: a date under General gets a date format", program)
                << p << u"A1"_s << QJsonValue("2024-01-31 00:00:00") << u"d"_s << u"yyyy/mm/dd"_s;
            QTest::addRow("%s: a date under text stays text", program)
                << p << u"A2"_s << QJsonValue("2024-01-31") << u"s"_s << u"@"_s;
            QTest::addRow("%s: a date keeps its date format", program)
                << p << u"A3"_s << QJsonValue("2024-01-31 00:00:00") << u"d"_s << QString();
            QTest::addRow("%s: a date under a number format shows its number", program)
                << p << u"A4"_s << QJsonValue(45322) << u"n"_s << QString();
            QTest::addRow("%s: a date and time keeps its format", program)
                << p << u"A5"_s << QJsonValue("2024-01-31 12:30:00") << u"d"_s << QString();
            QTest::addRow("%s: a number under text stays text", program)
                << p << u"A6"_s << QJsonValue("0123") << u"s"_s << u"@"_s;
            QTest::addRow("%s: a number under General is a number", program)
                << p << u"A7"_s << QJsonValue(42) << u"n"_s << u"General"_s;
        }
    }
    void numberFormatsByMeaning()
    {
        QFETCH(QString, program);
        QFETCH(QString, cell);
        QFETCH(QJsonValue, value);
        QFETCH(QString, type);
        QFETCH(QString, format);
        const QJsonObject after = m_formatsAfter[program];
        QCOMPARE(after[u"problems"_s].toArray(), QJsonArray());
        const QJsonObject c = cellOf(after, u"Data"_s, cell);
        QCOMPARE(c[u"v"_s], value);
        QCOMPARE(c[u"t"_s].toString(), type);
        const QJsonArray style = c[u"s"_s].toArray();
        const QJsonArray styleBefore = cellOf(m_formatsBefore[program], u"Data"_s, cell)[u"s"_s].toArray();
        QCOMPARE(style.at(0).toString(), format.isEmpty() ? styleBefore.at(0).toString() : format);
        QCOMPARE(style.at(1), styleBefore.at(1));  // the font stays
    }

    // The totals LibreOffice shows are those of the rows written, over a
    // range and over the table, which grows with them (or, cleared, shrinks);
    // no formula keeps a cached result, and the table's filter follows.
    void totalsAreThoseOfTheRowsWritten_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("tableRef");
        QTest::newRow("more rows than the template's") << 6 << 0 << false << u"A1:C7"_s;
        QTest::newRow("fewer rows, cleared") << 1 << 5 << true << u"A1:C2"_s;
        QTest::newRow("fewer rows, not cleared") << 2 << 0 << false << u"A1:C4"_s;
    }
    void totalsAreThoseOfTheRowsWritten()
    {
        QFETCH(int, records);
        QFETCH(int, max);
        QFETCH(bool, clear);
        QFETCH(QString, tableRef);
        Records data;
        int qty = 0, count = 0, product = 0;
        for (int i = 0; i < records; ++i) {
            data.append({{u"品%1"_s.arg(i), true}, {QString::number(i + 1), false}, {u"3"_s, false}});
            qty += i + 1;
            product += (i + 1) * 3;
            ++count;
        }
        // Rows of the template below the written ones that are not cleared still count.
        const int kept = clear ? 0 : qMax(0, 3 - records);
        qty += kept * 100;
        product += kept * 700;
        count += kept;
        const QString book = copyOf(m_totals);
        QStringList args{csvWith(data), book, u"-Sheet:Data"_s, u"-Row:2"_s, u"-Col:1"_s};
        if (max)
            args << u"-Max:%1"_s.arg(max);
        if (clear)
            args << u"-Clear"_s;
        const Run run = runSheetconv(args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        const QJsonObject after = dumpWorkbook(book);
        QCOMPARE(after[u"problems"_s].toArray(), QJsonArray());
        QVERIFY(after[u"fullCalcOnLoad"_s].toBool());
        QCOMPARE(after[u"cachedFormulaValues"_s].toArray(), QJsonArray());
        QCOMPARE(after[u"sheets"_s][u"Data"_s][u"tables"_s][u"T_Data"_s].toArray(),
                 (QJsonArray{tableRef, tableRef}));
        QCOMPARE(cellOf(after, u"Data"_s, u"G2"_s)[u"v"_s], QJsonValue("keep"));

        const QMap<QString, QStringList> sheets = computed(book);
        const QStringList expected{QString::number(qty), QString::number(qty), QString::number(count),
                                   QString::number(product)};
        QCOMPARE(sheets.value(u"集計"_s), expected);
        const QStringList list = sheets.value(u"Data"_s);
        // The list's own total, in E1.
        QVERIFY2(!list.isEmpty() && list.first().section(u',', 4, 4) == QString::number(qty), qPrintable(list.join(u'|')));
    }

    // What looks at the list follows the rows written, in templates that
    // LibreOffice and openpyxl made: LibreOffice computes the names' rows,
    // the sums over them and the pivot table's total from the rows written,
    // and keeps a sum over the template's own rows, which no rule covers;
    // openpyxl loads the workbook and reads back every range over them.
    void reportsFollowTheRows_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("records");
        for (const char *program : {"LibreOffice", "openpyxl"}) {
            for (const int records : {10, 100000})
                QTest::addRow("%s, %d rows", program, records) << QString::fromLatin1(program) << records;
        }
    }
    void reportsFollowTheRows()
    {
        QFETCH(QString, program);
        QFETCH(int, records);
        const bool libreOffice = program == u"LibreOffice"_s;
        const QJsonObject before = runPython(reader_templates::kReadBack, {m_reports[program]});
        QVERIFY2(!before.contains(u"error"_s), qPrintable(before[u"error"_s].toString()));

        Records data{{{u"code"_s, false}, {u"name"_s, false}, {u"qty"_s, false}, {u"price"_s, false}, {u"amount"_s, false}}};
        qint64 qty = 0;
        for (int i = 1; i <= records; ++i) {
            data.append({{QString::number(i % 5 + 1), false}, {u"品%1"_s.arg(i), true}, {QString::number(i), false},
                         {u"5"_s, false}, {QString::number(5 * i), false}});
            qty += i;
        }
        const QString book = copyOf(m_reports[program]);
        const Run run = runSheetconv({csvWith(data), book, u"-Sheet:Sales"_s, u"-Row:1"_s, u"-Col:1"_s});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        // The template's ranges end on row 4; the book's on the last row written.
        const QString last = QString::number(records + 1);
        auto grown = [&](const QString &reference) {
            return QString(reference).replace(QRegularExpression(u"(\\$?)4$"_s), u"\\1"_s + last);
        };
        const QJsonObject after = runPython(reader_templates::kReadBack, {book});
        QVERIFY2(!after.contains(u"error"_s), qPrintable(after[u"error"_s].toString()));
        QCOMPARE(after[u"rows"_s].toInt(), records + 1);
        QCOMPARE(after[u"names"_s][u"Rows"_s].toString(), grown(before[u"names"_s][u"Rows"_s].toString()));
        QCOMPARE(after[u"tables"_s][u"T_Data"_s].toString(), u"A1:E"_s + last);
        QCOMPARE(after[u"formats"_s].toArray(), QJsonArray{u"C2:C"_s + last});
        QCOMPARE(after[u"validations"_s].toArray(), QJsonArray{u"C2:C"_s + last});
        const QJsonArray seriesBefore = before[u"charts"_s][0].toArray();
        QCOMPARE(seriesBefore.size(), 2);
        QCOMPARE(after[u"charts"_s][0].toArray(),
                 (QJsonArray{grown(seriesBefore[0].toString()), grown(seriesBefore[1].toString())}));
        const QJsonArray pivots = libreOffice ? QJsonArray{QJsonArray{u"A1:E"_s + last, true}} : QJsonArray();
        QCOMPARE(after[u"pivots"_s].toArray(), pivots);

        const QStringList report = computed(book).value(u"Report"_s);
        QVERIFY2(!report.isEmpty(), "LibreOffice computed no Report sheet");
        const QStringList totals = report.first().split(u',');
        QCOMPARE(totals.value(0), QString::number(records));
        QCOMPARE(totals.value(1), QString::number(qty));
        // Over the template's rows C2:C4 (now the first three written), or over the table's column.
        QCOMPARE(totals.value(2), libreOffice ? u"6"_s : QString::number(qty));
        if (libreOffice) {
            const QStringList total = report.filter(u"Total Result"_s);
            QCOMPARE(total.size(), 1);
            QCOMPARE(total.first().section(u',', 6, 6), QString::number(qty));
        }
    }
};

QTEST_GUILESS_MAIN(TestSheetconvReaders)
#include "test_sheetconv_readers.moc"
