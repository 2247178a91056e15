// sheetconv as the designer starts it: the command line in the forms it can
// arrive in, new workbooks, the CSV encodings, and failures that must leave
// the workbook as it was.

#include "sheetconv_support.h"

#include "core/settings.h"
#include "export/converter_command.h"

#include <QFileInfo>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using namespace sheetconv_test;
using namespace Qt::StringLiterals;

namespace {

// The converter's command line as the designer builds it: file names with a
// blank in double quotes, the sheet name never quoted.
QString designerLine(const QString &csv, const QString &book, const QString &sheet, int row, int column, int max,
                     bool clear)
{
    // Only a name that holds a space is wrapped in double quotes. A name with other blanks, or one
    // that already holds quotes, goes in as it is.
    auto quoted = [](const QString &name) { return name.contains(u' ') ? u'"' + name + u'"' : name; };
    // The program path is the first word, and every form below drops it with mid(1). The sheet is
    // trimmed but never quoted, so " 月次 集計 " becomes "-Sheet:月次 集計". That is two words once the
    // line is split, and the converter has to take the stray word as part of the sheet name.
    QString line = QStringLiteral("/opt/torvel/sheetconv ") + quoted(csv) + u' ' + quoted(book)
                 + QStringLiteral(" -Sheet:") + sheet.trimmed() + QStringLiteral(" -Row:%1 -Col:%2").arg(row).arg(column);
    // -Max is written only when max is nonzero, and -Clear only together with it. For example, max
    // 5 with clear gives " -Max:5 -Clear", while max 0 drops both even when clear is true.
    if (max) {
        line += QStringLiteral(" -Max:%1").arg(max);
        if (clear)
            line += QStringLiteral(" -Clear");
    }
    // Every line built here ends in "-NoDisp -NoSave", whatever else it holds.
    return line + QStringLiteral(" -NoDisp -NoSave");
}

} // namespace

// Each test starts the converter binary on files in a folder of its own. It then judges the run by
// its exit code, its stderr, the folder listing and the workbook read back.
class TestSheetconvRun : public QObject {
    Q_OBJECT
private:
    // Set up once by initTestCase and shared by every slot. Each case takes a fresh folder from
    // it, so the listing checks see only the files that case wrote.
    Workspace m_work;

    QString newFolder() { return m_work.newFolder(); }

private Q_SLOTS:
    // QtTest runs this before any test function, and a failed init skips them all.
    void initTestCase() { QVERIFY(m_work.init()); }

    // The conventions of the command line: help and version on stdout, exit 0.
    void helpAndVersion()
    {
        // Both the phrase and the exact option syntax must appear in the help text. QVERIFY2
        // prints the whole output when either is missing.
        const Run help = runSheetconv({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.contains(QStringLiteral("終了コード")) && help.out.contains(QStringLiteral("-Encoding:CP932|UTF-8")),
                 qPrintable(help.out));
        const Run version = runSheetconv({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        // Compared whole, trailing newline included, so any extra output fails the test.
        QCOMPARE(version.out, QStringLiteral("sheetconv 2.1.813\n"));
    }

    // Five ways the same request can reach the converter. Every row must give the same workbook.
    void commandLineForms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("as the program starts it") << QStringLiteral("program");
        QTest::newRow("split like a command line") << QStringLiteral("splitCommand");
        QTest::newRow("split at blanks, quotes kept") << QStringLiteral("blanks");
        QTest::newRow("one argument per item") << QStringLiteral("items");
        QTest::newRow("option names in any case") << QStringLiteral("case");
    }
    void commandLineForms()
    {
        QFETCH(QString, form);
        const QString dir = newFolder();
        const QString csv = dir + QStringLiteral("/売上 データ.csv");
        const QString book = dir + QStringLiteral("/集計 ブック.xlsx");
        QVERIFY(writeCsv(csv, {{{QStringLiteral("1"), false}, {QStringLiteral("東京 本店"), true}},
                               {{QStringLiteral("2"), false}, {QStringLiteral("大阪"), true}}}));
        // The designer's line for row 2, column 3, at most 5 records, with -Clear. The padded
        // sheet name checks the trimming in designerLine.
        const QString line = designerLine(csv, book, QStringLiteral(" 月次 集計 "), 2, 3, 5, true);
        // The same request as Settings, for converterCommand. The untrimmed sheet name leaves the
        // trimming to converterCommand or the converter.
        Settings settings;
        settings.csvFileName = csv;
        settings.excelFileName = book;
        settings.sheet = QStringLiteral(" 月次 集計 ");
        settings.rowPosition = 2;
        settings.columnPosition = 3;
        settings.maxRecords = 5;
        settings.clearToMax = 1;
        QStringList args;
        // converterCommand builds the argument list itself from settings and the CSV name, so no
        // line is parsed in this form.
        if (form == QStringLiteral("program"))
            args = converterCommand(settings, settings.csvFileName).arguments;
        else if (form == QStringLiteral("splitCommand"))
            args = QProcess::splitCommand(line).mid(1);
        else if (form == QStringLiteral("blanks"))
            args = line.split(u' ', Qt::SkipEmptyParts).mid(1);
        else if (form == QStringLiteral("items"))
            args = QStringList{csv, book, QStringLiteral("-Sheet:月次 集計"), QStringLiteral("-Row:2"),
                               QStringLiteral("-Col:3"), QStringLiteral("-Max:5"), QStringLiteral("-Clear"),
                               QStringLiteral("-NoDisp"), QStringLiteral("-NoSave")};
        else
            args = QStringList{csv, book, QStringLiteral("-sheet:月次 集計"), QStringLiteral("-ROW:2"),
                               QStringLiteral("-cOl:3"), QStringLiteral("-max:5"), QStringLiteral("-CLEAR"),
                               QStringLiteral("-nodisp"), QStringLiteral("-NOSAVE")};
        const Run run = runSheetconv(args);
        // Comparing with an empty QString makes any stray stderr output fail the row before the
        // exit code is checked.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // Nothing but the workbook is left beside it.
        QCOMPARE(listing(dir), (QStringList{QStringLiteral("売上 データ.csv"), QStringLiteral("集計 ブック.xlsx")}));
        // The workbook did not exist, so it is created with the trimmed sheet as its only sheet.
        // Row 2, column 3 puts record 1 in C2:D2 and record 2 in C3:D3, and "1" comes back as the
        // number 1.
        const QJsonObject after = dumpWorkbook(book);
        QCOMPARE(after[QStringLiteral("sheetnames")].toArray(), QJsonArray{QStringLiteral("月次 集計")});
        QCOMPARE(cellOf(after, QStringLiteral("月次 集計"), QStringLiteral("C2"))[QStringLiteral("v")], QJsonValue(1));
        QCOMPARE(cellOf(after, QStringLiteral("月次 集計"), QStringLiteral("D3"))[QStringLiteral("v")], QJsonValue("大阪"));
        QCOMPARE(cellOf(after, QStringLiteral("月次 集計"), QStringLiteral("D2"))[QStringLiteral("v")], QJsonValue("東京 本店"));
    }

    // Each row gives a workbook name, the -Sheet value, the sheets the new workbook must have, and
    // the content type its workbook part must carry.
    void newWorkbook_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QStringList>("sheetNames");
        QTest::addColumn<QString>("mainType");
        // The content type expected for the workbook part of a plain .xlsx.
        const QString plain = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
        QTest::newRow("named sheet") << QStringLiteral("新規 ブック.xlsx") << QStringLiteral("明細")
                                     << QStringList{QStringLiteral("明細")} << plain;
        // A number for a workbook that does not exist creates that many sheets, Sheet1 to Sheet3,
        // and writes into the last. The upper-case .XLSX extension must be accepted.
        QTest::newRow("sheet number") << QStringLiteral("番号 指定.XLSX") << QStringLiteral("3")
                                      << QStringList{QStringLiteral("Sheet1"), QStringLiteral("Sheet2"), QStringLiteral("Sheet3")}
                                      << plain;
        // An empty QString makes the argument a bare "-Sheet:", which gives a single Sheet1.
        QTest::newRow("no sheet given") << QStringLiteral("空.xlsx") << QString() << QStringList{QStringLiteral("Sheet1")} << plain;
        // The .xlsm extension alone must switch the workbook part to the macro-enabled content
        // type.
        QTest::newRow("macro-enabled") << QStringLiteral("マクロ 用.xlsm") << QStringLiteral("1")
                                       << QStringList{QStringLiteral("Sheet1")}
                                       << QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.main+xml");
    }
    void newWorkbook()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, sheet);
        QFETCH(QStringList, sheetNames);
        QFETCH(QString, mainType);
        const QString dir = newFolder();
        const QString csv = dir + QStringLiteral("/データ.csv");
        const QString book = dir + u'/' + fileName;
        QVERIFY(writeCsv(csv, {{{QStringLiteral("コード"), false}, {QStringLiteral("数量"), false}},
                               {{QStringLiteral("A-1"), true}, {QStringLiteral("12.5"), false}}}));
        // Row 4, column 2 puts the header record in B4:C4 and the second record in B5:C5.
        const Run run = runSheetconv({csv, book, QStringLiteral("-Sheet:") + sheet, QStringLiteral("-Row:4"),
                                      QStringLiteral("-Col:2"), QStringLiteral("-NoDisp"), QStringLiteral("-NoSave")});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(listing(dir), (QStringList{QStringLiteral("データ.csv"), fileName}));
        const QJsonObject after = dumpWorkbook(book);
        // The dump reports anything it found wrong with the package under "problems", and a new
        // workbook must have none.
        QCOMPARE(after[QStringLiteral("problems")].toArray(), QJsonArray());
        QCOMPARE(after[QStringLiteral("sheetnames")].toArray(), QJsonArray::fromStringList(sheetNames));
        // Data goes into the last sheet named, which must also be the active one. That is Sheet3
        // in the "sheet number" row.
        const QString target = sheetNames.last();
        QCOMPARE(after[QStringLiteral("active")].toString(), target);
        QCOMPARE(cellOf(after, target, QStringLiteral("B4"))[QStringLiteral("v")], QJsonValue("コード"));
        QCOMPARE(cellOf(after, target, QStringLiteral("C5"))[QStringLiteral("v")], QJsonValue(12.5));
        // "12.5" must be stored as a number, type "n", while "A-1" must stay a string, type "s".
        QCOMPARE(cellOf(after, target, QStringLiteral("C5"))[QStringLiteral("t")].toString(), QStringLiteral("n"));
        QCOMPARE(cellOf(after, target, QStringLiteral("B5"))[QStringLiteral("t")].toString(), QStringLiteral("s"));
        // The Python snippet maps each Override entry of [Content_Types].xml from its part name to
        // its content type, and prints that map as JSON.
        const QJsonObject types = runPython(R"PY(
import json, sys, zipfile, xml.etree.ElementTree as ET
t = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read("[Content_Types].xml"))
print(json.dumps({o.get("PartName"): o.get("ContentType") for o in t if o.tag.endswith("Override")}))
)PY", {book});
        QCOMPARE(types[QStringLiteral("/xl/workbook.xml")].toString(), mainType);
    }

    // The CSV file is read in the encoding it was written in, never guessed
    // from its bytes.
    void encodings_data()
    {
        // Each row gives the encoding writeCsv uses, the extra options passed to the converter,
        // and the two fields of the one record.
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("second");
        // Every row must carry this text through unchanged. The UTF-8 rows also add "〜é", which
        // the CP932 rows leave out.
        const QString kanji = QStringLiteral("髙橋①～ﾃｽﾄ");
        // The second field needs quoting in the CSV and holds a comma, quotes and a CR LF. It
        // tests the field rules under each encoding.
        const QString quoted = QStringLiteral("表,\"示\"\r\n次行");
        const QStringList utf8{QStringLiteral("-Encoding:UTF-8")};
        // With no option and no byte-order mark, the file must be read as CP932.
        QTest::newRow("CP932") << int(Encoding::Cp932) << QStringList() << kanji << quoted;
        QTest::newRow("UTF-8 with byte-order mark") << int(Encoding::Utf8Bom) << QStringList() << kanji + QStringLiteral("〜é") << quoted;
        QTest::newRow("UTF-8 without mark, -Encoding:UTF-8") << int(Encoding::Utf8) << utf8 << kanji + QStringLiteral("〜é") << quoted;
        QTest::newRow("option in lower case") << int(Encoding::Utf8) << QStringList{QStringLiteral("-encoding:utf-8")}
                                              << QStringLiteral("〜é") << quoted;
        // A mark and the explicit option together must not disagree or fail.
        QTest::newRow("mark and -Encoding:UTF-8") << int(Encoding::Utf8Bom) << utf8 << QStringLiteral("〜é") << quoted;
        // "ﾃｽ" is C3 BD in CP932, which is valid UTF-8 for "ý": the whole file is.
        QTest::newRow("CP932 that is valid UTF-8") << int(Encoding::Cp932) << QStringList() << QStringLiteral("ﾃｽ")
                                                   << QStringLiteral("a,\"b\"\r\nc");
        // The option value in lower case must still select CP932 for bytes that would also pass as
        // UTF-8.
        QTest::newRow("-Encoding:CP932") << int(Encoding::Cp932) << QStringList{QStringLiteral("-Encoding:cp932")}
                                         << QStringLiteral("ﾃｽ") << QStringLiteral("a,\"b\"\r\nc");
    }
    void encodings()
    {
        QFETCH(int, encoding);
        QFETCH(QStringList, options);
        QFETCH(QString, text);
        QFETCH(QString, second);
        const QString dir = newFolder();
        const QString csv = dir + QStringLiteral("/文字.csv");
        const QString book = dir + QStringLiteral("/文字.xlsx");
        // One record whose two fields are both passed to writeCsv with true, in the row's
        // encoding.
        QVERIFY(writeCsv(csv, {{{text, true}, {second, true}}}, Encoding(encoding)));
        // Only for the rows whose text is "ﾃｽ". It confirms the file really begins with the quoted
        // bytes C3 BD, so a converter that guessed from the bytes would read "ý" and fail the row.
        if (text == QStringLiteral("ﾃｽ"))
            QCOMPARE(fileBytes(csv).left(4), QByteArray("\"\xc3\xbd\""));
        // -Sheet:1 with no workbook creates one holding Sheet1, and the record lands in A1 and B1.
        const Run run = runSheetconv(QStringList{csv, book, QStringLiteral("-Sheet:1"), QStringLiteral("-Row:1"), QStringLiteral("-Col:1")}
                                     + options);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject after = dumpWorkbook(book);
        QCOMPARE(cellOf(after, QStringLiteral("Sheet1"), QStringLiteral("A1"))[QStringLiteral("v")].toString(), text);
        // A CR LF inside a field must be stored in the cell as a single LF.
        QCOMPARE(cellOf(after, QStringLiteral("Sheet1"), QStringLiteral("B1"))[QStringLiteral("v")].toString(),
                 QString(second).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    void failuresLeaveTheWorkbookAsItWas_data()
    {
        QTest::addColumn<QString>("book");     // file name in the case's folder
        QTest::addColumn<QString>("content");  // template, none, text, ole
        QTest::addColumn<QString>("csv");      // "" for none
        QTest::addColumn<QStringList>("options");
        // In the rows below, exit 1 goes with bad arguments and exit 2 with a missing CSV, bad
        // sheet-name characters or a too-long cell value. Exit 3 goes with problems in the
        // workbook itself.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString xlsx = QStringLiteral("ブック 1.xlsx");
        const QString csv = QStringLiteral("データ 1.csv");
        const QStringList at = {QStringLiteral("-Row:1"), QStringLiteral("-Col:1")};
        const QStringList first = QStringList{QStringLiteral("-Sheet:1")} + at;
        // The .xls name is refused for its extension alone, and "none" means no workbook file is
        // ever made.
        QTest::newRow(".xls workbook") << QStringLiteral("古い 形式.xls") << QStringLiteral("none") << csv << first
                                       << 3 << QStringLiteral(".xls 形式には対応していません。.xlsx で保存してください");
        // The content is not a zip package, but the message must still name the .xls form rather
        // than a broken book.
        QTest::newRow(".xls content under .xlsx") << xlsx << QStringLiteral("ole") << csv << first << 3
                                                  << QStringLiteral(".xls 形式");
        QTest::newRow("other extension") << QStringLiteral("表.ods") << QStringLiteral("none") << csv << first << 3
                                         << QStringLiteral("拡張子");
        // Only "データ 1.csv" is written (see the body), so this CSV name points at a file that does
        // not exist. Exit 2 is expected.
        QTest::newRow("CSV file missing") << xlsx << QStringLiteral("template") << QStringLiteral("無い データ.csv")
                                          << first << 2 << QStringLiteral("CSVファイルが開けません: ");
        QTest::newRow("not a workbook") << xlsx << QStringLiteral("text") << csv << first << 3
                                        << QStringLiteral("ブックの形式が不正です: ");
        // In the template, the third sheet is a chart sheet, named "グラフ" as the message shows.
        QTest::newRow("chart sheet") << xlsx << QStringLiteral("template") << csv
                                     << QStringList{QStringLiteral("-Sheet:3")} + at << 3
                                     << QStringLiteral("ワークシートではないシートには書き込めません: グラフ");
        // Row 4, column 8 is H4. The template's 売上 sheet holds an array formula over H3:H4, and
        // the first record would write into it.
        QTest::newRow("part of an array formula")
            << xlsx << QStringLiteral("template") << csv
            << QStringList{QStringLiteral("-Sheet:売上"), QStringLiteral("-Row:4"), QStringLiteral("-Col:8")} << 3
            << QStringLiteral("配列数式の範囲の一部には書き込めません: H3:H4");
        // Characters no sheet name may hold are refused before the workbook is read, existing or not.
        const struct {
            const char *name;
            QString sheet;
            QString message;
        } badNames[] = {
            {"slash", QStringLiteral("a/b"), QStringLiteral("シート名に使えない文字（: \\ / ? * [ ]）が含まれています: a/b")},
            {"brackets", QStringLiteral("集計[1]"), QStringLiteral("シート名に使えない文字（: \\ / ? * [ ]）")},
            {"colon", QStringLiteral("a:b"), QStringLiteral("シート名に使えない文字（: \\ / ? * [ ]）")},
            {"bell", QStringLiteral("a\u0007b"), QStringLiteral("シート名に使えない文字（U+0007）が含まれています")},
            {"tab", QStringLiteral("a\tb"), QStringLiteral("シート名に使えない文字（U+0009）")},
            {"escape", QStringLiteral("\u001B[31m"), QStringLiteral("シート名に使えない文字（U+001B）")},
            {"delete", QStringLiteral("a\u007F"), QStringLiteral("シート名に使えない文字（U+007F）")},
            {"C1 control", QStringLiteral("a\u0085"), QStringLiteral("シート名に使えない文字（U+0085）")},
            {"noncharacter", QStringLiteral("a\uFFFE"), QStringLiteral("シート名に使えない文字（U+FFFE）")},
        };
        // Each bad name is tried twice, once on the template and once where no workbook exists.
        // Both must give exit 2 and the same message, so the check comes before any workbook is
        // opened.
        for (const auto &b : badNames) {
            QTest::addRow("sheet name with %s", b.name) << xlsx << QStringLiteral("template") << csv
                                                         << QStringList{u"-Sheet:"_s + b.sheet} + at << 2 << b.message;
            QTest::addRow("sheet name with %s, new workbook", b.name) << xlsx << QStringLiteral("none") << csv
                                                                       << QStringList{u"-Sheet:"_s + b.sheet} + at << 2 << b.message;
        }
        // 32 characters against a limit of 31. This gives exit 3, unlike the bad characters above.
        QTest::newRow("sheet name too long") << xlsx << QStringLiteral("template") << csv
                                             << QStringList{u"-Sheet:"_s + QString(32, u'x')} + at << 3
                                             << QStringLiteral("シート名は1文字以上31文字以下にしてください");
        // Two records starting at row 1,048,576 would need row 1,048,577, one past the last row of
        // a sheet.
        QTest::newRow("rows past the sheet's end")
            << xlsx << QStringLiteral("template") << csv
            << QStringList{QStringLiteral("-Sheet:1"), QStringLiteral("-Row:1048576"), QStringLiteral("-Col:1")} << 1
            << QStringLiteral("最終行");
        QTest::newRow("row 0") << xlsx << QStringLiteral("template") << csv
                               << QStringList{QStringLiteral("-Sheet:1"), QStringLiteral("-Row:0"), QStringLiteral("-Col:1")}
                               << 1 << QStringLiteral("行位置が不正です");
        // The message quotes the unknown option exactly as it was given.
        QTest::newRow("unknown option") << xlsx << QStringLiteral("template") << csv
                                        << first + QStringList{QStringLiteral("-Foo:1")} << 1
                                        << QStringLiteral("引数が不正です: -Foo:1");
        QTest::newRow("unknown encoding") << xlsx << QStringLiteral("template") << csv
                                          << first + QStringList{QStringLiteral("-Encoding:EUC-JP")} << 1
                                          << QStringLiteral("文字コードが不正です（CP932 か UTF-8）: EUC-JP");
        // The file name alone selects this row; the body makes the copied template mode 0444
        // before the run.
        QTest::newRow("read-only workbook") << QStringLiteral("読み取り専用.xlsx") << QStringLiteral("template") << csv
                                            << first << 3 << QStringLiteral("ブックが読み取り専用です");
        // An empty workbook name leaves no word for it on the command line.
        QTest::newRow("no workbook name") << QString() << QStringLiteral("none") << csv << first << 1
                                          << QStringLiteral("ブックファイル名が指定されていません");
    }
    void failuresLeaveTheWorkbookAsItWas()
    {
        QFETCH(QString, book);
        QFETCH(QString, content);
        QFETCH(QString, csv);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString dir = newFolder();
        const QString csvPath = dir + u'/' + csv;
        // Only the usual CSV name gets a file, so the "CSV file missing" row leaves its CSV
        // absent.
        if (csv == QStringLiteral("データ 1.csv")) {
            QVERIFY(writeCsv(csvPath, {{{QStringLiteral("新"), true}, {QStringLiteral("1"), false}},
                                       {{QStringLiteral("値"), true}, {QStringLiteral("2"), false}}}));
        }
        const QString bookPath = dir + u'/' + book;
        // "template" copies the shared template and "none" writes nothing. Any other value writes
        // the bytes chosen below.
        if (content == QStringLiteral("template")) {
            QVERIFY(QFile::copy(m_work.templatePath(), bookPath));
        } else if (content != QStringLiteral("none")) {
            QFile f(bookPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // "ole" writes an 8-byte header followed by 504 zero bytes, 512 bytes in all. "text"
            // writes a Japanese sentence that is no zip package.
            f.write(content == QStringLiteral("ole") ? QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0')
                                                     : QByteArray("これはブックではない"));
        }
        // Mode 0444 leaves no write permission for anyone, so the converter must refuse before it
        // writes.
        if (book.startsWith(QStringLiteral("読み取り専用")))
            QVERIFY(::chmod(QFile::encodeName(bookPath).constData(), 0444) == 0);
        // The snapshot is taken after all setup and before the run. The converter must leave both
        // the bytes and the listing exactly as they are here.
        const QByteArray before = fileBytes(bookPath);
        const QStringList filesBefore = listing(dir);

        // The program keeps an empty name as an argument of its own.
        const QStringList args = QStringList{csvPath, book.isEmpty() ? QString() : bookPath} + options;
        const Run run = runSheetconv(args);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // The message must fit on one line with no newline inside; a final newline would also fail
        // this check.
        QVERIFY2(!run.err.contains(u'\n'), qPrintable(run.err));  // one line
        QCOMPARE(listing(dir), filesBefore);
        QCOMPARE(fileBytes(bookPath), before);
    }

    // A workbook that cannot be written names the system's reason, in the
    // user's language as the C library words it (Japanese from a Japanese
    // locale, made here with localedef), not one sentence for every cause.
    void namesTheSystemsReason_data()
    {
        // Each row gives the LC_ALL value, the folder under the case folder the workbook path goes
        // through, and the errno whose wording must appear.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("where");  // the workbook's folder, in the case's folder
        QTest::addColumn<int>("error");
        for (const char *locale : {"C.UTF-8", "ja_JP.UTF-8"}) {
            // No such folder exists, so creating the workbook fails with ENOENT.
            QTest::addRow("missing folder, %s", locale) << QString::fromLatin1(locale) << u"無い フォルダ"_s << ENOENT;
            // ファイル.txt is created below as a plain file, so using it as a folder fails with
            // ENOTDIR.
            QTest::addRow("a file for a folder, %s", locale) << QString::fromLatin1(locale) << u"ファイル.txt"_s << ENOTDIR;
        }
    }
    void namesTheSystemsReason()
    {
        QFETCH(QString, locale);
        QFETCH(QString, where);
        QFETCH(int, error);
        const QString dir = newFolder();
        // The compiled Japanese locale is built once into the workspace; later rows find it there
        // and skip localedef.
        const QString locales = m_work.path(u"locales"_s);
        if (!QFileInfo::exists(locales + u"/ja_JP.UTF-8"_s)) {
            QVERIFY(QDir().mkpath(locales));
            QProcess make;
            // localedef compiles ja_JP in UTF-8 into the workspace folder, with up to two minutes
            // allowed, so no system-wide locale is needed.
            make.start(u"localedef"_s, {u"-i"_s, u"ja_JP"_s, u"-f"_s, u"UTF-8"_s, locales + u"/ja_JP.UTF-8"_s});
            QVERIFY(make.waitForFinished(120000));
            QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
        }
        // LOCPATH points the C library at the compiled locale, and LC_ALL selects it for both
        // Python and the converter.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LOCPATH"_s, locales);
        env.insert(u"LC_ALL"_s, locale);
        // The C library's own words for the error, in that locale.
        QProcess words;
        words.setProcessEnvironment(env);
        // Python adopts the locale from the environment and writes strerror for the errno as UTF-8
        // bytes on stdout, the same wording the converter should use.
        words.start(kPython, {u"-c"_s, u"import locale, os, sys; locale.setlocale(locale.LC_ALL, ''); "
                                       "sys.stdout.buffer.write(os.strerror(int(sys.argv[1])).encode())"_s,
                              QString::number(error)});
        QVERIFY(words.waitForFinished(60000));
        const QString reason = QString::fromUtf8(words.readAllStandardOutput());
        QVERIFY2(!reason.isEmpty(), words.readAllStandardError().constData());
        // Without this check, a locale that quietly fell back to English would let the Japanese
        // rows pass as if they were the C.UTF-8 ones.
        if (locale.startsWith(u"ja"_s))
            QVERIFY2(reason.contains(QChar(u'ま')), qPrintable(reason));  // truly Japanese, so the test can tell

        const QString csv = dir + u"/データ.csv"_s;
        QVERIFY(writeCsv(csv, {{{u"値"_s, true}}}));
        // The empty file is made in every row, so the listing taken before the run holds it in
        // both cases.
        QFile file(dir + u"/ファイル.txt"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString book = dir + u'/' + where + u"/ブック.xlsx"_s;
        const QStringList filesBefore = listing(dir);
        QProcess p;
        p.setProcessEnvironment(env);
        // Started directly rather than through runSheetconv, so that it gets the locale
        // environment. No -NoDisp or -NoSave is given.
        p.start(QStringLiteral(SHEETCONV), {csv, book, u"-Sheet:1"_s, u"-Row:1"_s, u"-Col:1"_s});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 3);
        // The whole of stderr, with its trailing newline trimmed, must be this one message: the
        // workbook path, then the C library's reason in full-width parentheses.
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()).trimmed(), u"ブックを作成できません: %1（%2）"_s.arg(book, reason));
        QCOMPARE(listing(dir), filesBefore);
    }
};

QTEST_GUILESS_MAIN(TestSheetconvRun)
#include "test_sheetconv_run.moc"
