// sheetconv against workbooks and data that would hurt it: parts that lie
// about their size or inflate without end, sheets cut short, values too
// long for a cell, and a save interrupted by a signal. Whatever is refused
// leaves the workbook with its bytes and nothing beside it.

#include "sheetconv_support.h"

#include <QFileInfo>
#include <QTest>

#include <csignal>

using namespace sheetconv_test;
using namespace Qt::StringLiterals;

// Enough to read and rewrite a sheet within its bound, far too little to
// inflate a bomb or to believe a false size.
constexpr int kAddressSpaceMiB = 768;

// One case's folder with its workbook and CSV file, and what the folder
// held before the run: a refused run leaves it so.
struct Case {
    // Every case uses the same two file names inside its own folder.
    explicit Case(const QString &folder)
        : dir(folder), book(folder + QStringLiteral("/ブック.xlsx")), csv(folder + QStringLiteral("/データ.csv"))
    {
    }
    // Call only once the case's files are written and before the run, since the checks after the
    // run compare against this snapshot.
    void keep()
    {
        bookBefore = fileBytes(book);
        filesBefore = listing(dir);
    }

    QString dir, book, csv;
    QByteArray bookBefore;
    QStringList filesBefore;
};

class TestSheetconvSafety : public QObject {
    Q_OBJECT
private:
    Workspace m_work;
    QString m_cases;  // the hostile workbooks, one file per case

    QString newFolder() { return m_work.newFolder(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Before any test, the hostile workbooks are generated from the template into m_cases by
        // the Python script, with five minutes allowed. Every test that copies from m_cases
        // depends on this step.
        QVERIFY(m_work.init());
        m_cases = m_work.path(QStringLiteral("cases"));
        QVERIFY(QDir().mkpath(m_cases));
        QProcess p;
        p.start(kPython, {QStringLiteral(HOSTILE_WORKBOOKS), m_work.templatePath(), m_cases});
        QVERIFY(p.waitForFinished(300000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    }

    void refusesHostileWorkbooks_data()
    {
        QTest::addColumn<QString>("workbook");  // a case of hostile_workbooks.py
        QTest::addColumn<QString>("message");
        // The four rows that use this message all hit the same 192 MB limit on a worksheet. The
        // size may be declared in the zip headers (1 TiB in zip64, 4 GiB) or found only while
        // inflating, behind a 4 KiB claim.
        const QString tooLarge = QStringLiteral("ブックの部品が大きすぎます: xl/worksheets/sheet1.xml（展開後192MBまで）");
        QTest::newRow("package cut in half") << QStringLiteral("truncated") << QStringLiteral("ブックの形式が不正です: ");
        QTest::newRow("sheet claiming 1 TiB in zip64") << QStringLiteral("claims-1tib") << tooLarge;
        QTest::newRow("sheet claiming 4 GiB") << QStringLiteral("claims-4gib") << tooLarge;
        QTest::newRow("sheet inflating to 1 GiB") << QStringLiteral("bomb-sheet") << tooLarge;
        QTest::newRow("sheet inflating to 1 GiB, claiming 4 KiB") << QStringLiteral("bomb-sheet-small-claim") << tooLarge;
        // At 1000 times, the part trips the limit on the compression ratio, which is 200 times,
        // long before it reaches a size limit.
        QTest::newRow("sheet inflating 1000 times, claiming 4 KiB")
            << QStringLiteral("small-bomb-small-claim")
            << QStringLiteral("ブックの部品の圧縮率が異常です（200倍を超えます。圧縮爆弾の疑い）: xl/worksheets/sheet1.xml");
        // Sheet2 is held to the same limit even though the run writes only to sheet 1.
        QTest::newRow("other sheet inflating to 1 GiB")
            << QStringLiteral("bomb-other-sheet") << QStringLiteral("ブックの部品が大きすぎます: xl/worksheets/sheet2.xml（展開後192MBまで）");
        // The limits depend on the part: 16 MB for tables, the workbook part and charts, 64 MB for
        // a pivot cache and 192 MB for worksheets.
        QTest::newRow("table inflating to 1 GiB")
            << QStringLiteral("bomb-table") << QStringLiteral("ブックの部品が大きすぎます: xl/tables/table1.xml（展開後16MBまで）");
        // The count of elements and attributes has its own limit, apart from the part's size.
        QTest::newRow("table crowded with elements")
            << QStringLiteral("crowded-table") << QStringLiteral("ブックの部品が大きすぎます: xl/tables/table1.xml（要素と属性が多すぎます）");
        QTest::newRow("workbook part inflating to 1 GiB")
            << QStringLiteral("bomb-workbook") << QStringLiteral("ブックの部品が大きすぎます: xl/workbook.xml（展開後16MBまで）");
        QTest::newRow("workbook part crowded with elements")
            << QStringLiteral("crowded-workbook") << QStringLiteral("ブックの部品が大きすぎます: xl/workbook.xml（要素と属性が多すぎます）");
        QTest::newRow("chart inflating to 1 GiB")
            << u"bomb-chart"_s << u"ブックの部品が大きすぎます: xl/charts/chart1.xml（展開後16MBまで）"_s;
        QTest::newRow("pivot cache inflating to 1 GiB")
            << u"bomb-pivot-cache"_s << u"ブックの部品が大きすぎます: xl/pivotCache/pivotCacheDefinition1.xml（展開後64MBまで）"_s;
        // Both a sheet that stops inside sheetData and one cut inside a row give this same
        // message.
        const QString unclosed = QStringLiteral("ワークシートの sheetData が閉じていません");
        QTest::newRow("sheetData never closed") << QStringLiteral("unclosed-sheetdata") << unclosed;
        QTest::newRow("sheet cut inside a row") << QStringLiteral("cut-in-a-row") << unclosed;
        QTest::newRow("sheet cut after sheetData")
            << QStringLiteral("cut-after-sheetdata") << QStringLiteral("ワークシートのXMLが途中で切れています");
    }
    void refusesHostileWorkbooks()
    {
        QFETCH(QString, workbook);
        QFETCH(QString, message);
        Case c(newFolder());
        // Each case file is copied to ブック.xlsx, so the generated original stays untouched for
        // other rows.
        QVERIFY(QFile::copy(m_cases + u'/' + workbook + QStringLiteral(".xlsx"), c.book));
        QVERIFY(writeCsv(c.csv, {{{QStringLiteral("新"), true}, {QStringLiteral("1"), false}}}));
        c.keep();

        // Row 2, column 2 on sheet 1, with the address space capped, so that believing a false
        // size or inflating a bomb would make the run fail.
        const Run run = runSheetconv({c.csv, c.book, QStringLiteral("-Sheet:1"), QStringLiteral("-Row:2"), QStringLiteral("-Col:2")},
                                     kAddressSpaceMiB);
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY2(!run.err.contains(u'\n'), qPrintable(run.err));
        QCOMPARE(listing(c.dir), c.filesBefore);
        QCOMPARE(fileBytes(c.book), c.bookBefore);
    }

    // A stylesheet without a single cell style has none to copy for a date,
    // which then stays text.
    void datesStayTextWithoutCellStyles()
    {
        Case c(newFolder());
        QVERIFY(QFile::copy(m_cases + QStringLiteral("/no-cell-styles.xlsx"), c.book));
        QVERIFY(writeCsv(c.csv, {{{QStringLiteral("2024-01-31"), true}}}));
        // This run has no cap on address space.
        const Run run = runSheetconv({c.csv, c.book, QStringLiteral("-Sheet:1"), QStringLiteral("-Row:2"), QStringLiteral("-Col:2")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // openpyxl refuses such a workbook, so the cell is read from the sheet's XML.
        static const char kCell[] = R"PY(
import json, re, sys, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
m = re.search(r'<c r="B2"[^>]*?(/>|>.*?</c>)', xml, re.S)
print(json.dumps({"cell": m.group(0) if m else ""}))
)PY";
        const QString cell = runPython(kCell, {c.book})[QStringLiteral("cell")].toString();
        // The cell must be an inline string holding the date's text, not a number with a date
        // style.
        QVERIFY2(cell.contains(QStringLiteral("t=\"inlineStr\"")) && cell.contains(QStringLiteral(">2024-01-31<")), qPrintable(cell));
    }

    // Tables, number formats and names that say what no program would write
    // are left as they are; the block is written all the same.
    void leavesOddPartsAlone_data()
    {
        // Each row gives the case file and the part that must come out unchanged; an empty part
        // means no part is compared.
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QString>("part");  // must come out as it went in
        QTest::newRow("table range past the sheet") << u"table-lying-ref"_s << u"xl/tables/table1.xml"_s;
        QTest::newRow("table over the whole sheet") << u"table-whole-sheet"_s << u"xl/tables/table1.xml"_s;
        QTest::newRow("table part that is no table") << u"table-not-a-table"_s << u"xl/tables/table1.xml"_s;
        // With no part named, the script compares two empty strings, so this row only checks that
        // the block was written.
        QTest::newRow("number formats that do not close") << u"odd-number-formats"_s << QString();
        QTest::newRow("names that are no single range") << u"odd-defined-names"_s << u"xl/workbook.xml"_s;
        QTest::newRow("chart series that are no single range") << u"chart-odd-references"_s << u"xl/charts/chart1.xml"_s;
        QTest::newRow("pivot cache on a missing sheet") << u"pivot-missing-sheet"_s
                                                        << u"xl/pivotCache/pivotCacheDefinition1.xml"_s;
        QTest::newRow("pivot cache over a range past the sheet")
            << u"pivot-lying-source"_s << u"xl/pivotCache/pivotCacheDefinition1.xml"_s;
    }
    void leavesOddPartsAlone()
    {
        QFETCH(QString, workbook);
        QFETCH(QString, part);
        Case c(newFolder());
        QVERIFY(QFile::copy(m_cases + u'/' + workbook + u".xlsx"_s, c.book));
        // Two records, "2024-01-31" and 7, then "新", passed to writeCsv with false, false and
        // true. The script checks only that "新" and the number 7 reach sheet1.xml.
        QVERIFY(writeCsv(c.csv, {{{u"2024-01-31"_s, false}, {u"7"_s, false}}, {{u"新"_s, true}}}));
        const Run run = runSheetconv({c.csv, c.book, u"-Sheet:1"_s, u"-Row:2"_s, u"-Col:2"_s}, kAddressSpaceMiB);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // The named part is compared between the generated original and the result. For
        // workbook.xml, only the definedNames blocks are compared.
        static const char kParts[] = R"PY(
import json, re, sys, zipfile
def part(path, name):
    if not name:
        return ""
    text = zipfile.ZipFile(path).read(name).decode()
    # The workbook part also gains fullCalcOnLoad: only its names count here.
    return "".join(re.findall(r"<definedNames>.*?</definedNames>", text, re.S)) if name.endswith("workbook.xml") else text
sheet = zipfile.ZipFile(sys.argv[2]).read("xl/worksheets/sheet1.xml").decode()
print(json.dumps({"same": part(sys.argv[1], sys.argv[3]) == part(sys.argv[2], sys.argv[3]),
                  "written": ">新<" in sheet and "<v>7</v>" in sheet}))
)PY";
        const QJsonObject result = runPython(kParts, {m_cases + u'/' + workbook + u".xlsx"_s, c.book, part});
        QVERIFY2(result[u"same"_s].toBool(), qPrintable(result[u"error"_s].toString()));
        QVERIFY(result[u"written"_s].toBool());
    }

    // A part the run does not write is copied as stored, so a bomb there costs nothing.
    void copiesOtherPartsAsStored()
    {
        // Theme1 inflates far beyond the address-space cap, so the run can succeed only if the
        // converter never inflates it.
        Case c(newFolder());
        const QString original = m_cases + QStringLiteral("/bomb-theme.xlsx");
        QVERIFY(QFile::copy(original, c.book));
        QVERIFY(writeCsv(c.csv, {{{QStringLiteral("新しい値"), true}}}));
        const Run run = runSheetconv({c.csv, c.book, QStringLiteral("-Sheet:1"), QStringLiteral("-Row:2"), QStringLiteral("-Col:2")},
                                     kAddressSpaceMiB);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // For the theme part, the script reads the raw compressed bytes. It skips the 30-byte
        // local header, whose file-name and extra-field lengths sit at offset 26, then compares
        // the CRC, both sizes, the method and a SHA-1 of those bytes. Recompressing the part would
        // fail this check.
        const QJsonObject stored = runPython(R"PY(
import hashlib, json, struct, sys, zipfile
def stored(path, name):
    info = zipfile.ZipFile(path).getinfo(name)
    with open(path, "rb") as f:
        f.seek(info.header_offset + 26)
        skip = sum(struct.unpack("<HH", f.read(4)))
        f.seek(skip, 1)
        data = f.read(info.compress_size)
    return [info.CRC, info.file_size, info.compress_size, info.compress_type, hashlib.sha1(data).hexdigest()]
part = "xl/theme/theme1.xml"
print(json.dumps({"same": stored(sys.argv[1], part) == stored(sys.argv[2], part),
                  "written": "新しい値" in zipfile.ZipFile(sys.argv[2]).read("xl/worksheets/sheet1.xml").decode()}))
)PY", {original, c.book});
        QVERIFY2(stored[QStringLiteral("same")].toBool(), qPrintable(stored[QStringLiteral("error")].toString()));
        QVERIFY(stored[QStringLiteral("written")].toBool());
    }

    void refusesValuesTooLongForACell_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");  // as Excel counts it; 0 when the value fits
        // 32,767 UTF-16 units fit in a cell; a CR LF is one line break there.
        const QString fits = QString(32765, u'x') + QStringLiteral("\r\ny");
        // One unit over the limit, with no line break to take off.
        const QString over = QString(32768, u'x');
        QString wide;  // 16,384 characters past U+FFFF, two units each
        // 16,384 emoji at two UTF-16 units each give 32,768 units, which must count as over even
        // though that is only 16,384 characters.
        for (int i = 0; i < 16384; ++i)
            wide += QStringLiteral("😀");
        // Every value is tried both on the template and on a workbook that does not yet exist.
        for (const bool existing : {true, false}) {
            const char *book = existing ? "existing workbook" : "new workbook";
            QTest::addRow("32,767 units, %s", book) << existing << fits << 0;
            QTest::addRow("32,768 units, %s", book) << existing << over << 32768;
            QTest::addRow("16,384 characters past U+FFFF, %s", book) << existing << wide << 32768;
        }
    }
    void refusesValuesTooLongForACell()
    {
        QFETCH(bool, existing);
        QFETCH(QString, text);
        QFETCH(int, length);
        Case c(newFolder());
        if (existing)
            QVERIFY(QFile::copy(m_work.templatePath(), c.book));
        // The long value is the third record's second field: cell C7 from B5.
        QVERIFY(writeCsv(c.csv, {{{QStringLiteral("1"), false}}, {{QStringLiteral("2"), false}},
                                 {{QStringLiteral("3"), false}, {text, true}}}, Encoding::Utf8Bom));
        c.keep();
        // On sheet 売上 from row 5, column 2, the third record's second field falls in C7.
        const Run run = runSheetconv({c.csv, c.book, QStringLiteral("-Sheet:売上"), QStringLiteral("-Row:5"), QStringLiteral("-Col:2")});
        if (length == 0) {
            QCOMPARE(run.err, QString());
            QCOMPARE(run.exitCode, 0);
            const QJsonObject cell = runPython(R"PY(
import json, sys, openpyxl
print(json.dumps({"v": openpyxl.load_workbook(sys.argv[1])["売上"]["C7"].value}))
)PY", {c.book});
            // The value must come back whole, with its CR LF stored as a single LF.
            QCOMPARE(cell[QStringLiteral("v")].toString(), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            return;
        }
        QCOMPARE(run.exitCode, 2);
        // The length in the message is counted in UTF-16 units, so the emoji row reports 32,768
        // too.
        QCOMPARE(run.err, QStringLiteral("セル C7 の値が長すぎます（%1文字。1つのセルに入るのは32767文字までです）").arg(length));
        QCOMPARE(listing(c.dir), c.filesBefore);
        QCOMPARE(fileBytes(c.book), c.bookBefore);
    }

    void interruptedSaveLeavesNothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("existing");
        for (const bool existing : {true, false}) {
            const char *book = existing ? "existing workbook" : "new workbook";
            QTest::addRow("SIGINT, %s", book) << int(SIGINT) << existing;
            QTest::addRow("SIGTERM, %s", book) << int(SIGTERM) << existing;
        }
    }
    void interruptedSaveLeavesNothing()
    {
        QFETCH(int, signal);
        QFETCH(bool, existing);
        Case c(newFolder());
        if (existing)
            QVERIFY(QFile::copy(m_work.templatePath(), c.book));
        // Enough records that writing the package takes a good while.
        {
            QFile f(c.csv);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray block;
            // 100,000 lines of ten fields each, so the save lasts long enough to be caught midway.
            for (int i = 0; i < 100000; ++i) {
                block += QByteArray::number(i) + ",\"品名" + QByteArray::number(i % 97) + "\"," + QByteArray::number(i * 3)
                       + ",12.5,\"東京都 支店\",-7,\"備考 " + QByteArray::number(i) + "件目\",42,0.25,\"CODE\"\r\n";
            }
            QCOMPARE(f.write(block), block.size());
        }
        c.keep();

        QProcess p;
        // With stdin from the null device, the converter cannot wait on input.
        p.setStandardInputFile(QProcess::nullDevice());
        // Started directly, so that the test knows the process ID for the signal.
        p.start(QStringLiteral(SHEETCONV), {c.csv, c.book, QStringLiteral("-Sheet:1"), QStringLiteral("-Row:3"), QStringLiteral("-Col:2")});
        QVERIFY(p.waitForStarted());
        // The signal goes in once the temporary file beside the workbook has bytes: the save is under way.
        const QString temp = QStringLiteral(".ブック.xlsx.");
        bool saving = false;
        // The folder is polled every 2 ms until the temporary file has bytes or the process ends.
        // If it ends first, saving stays false and the check below fails.
        while (!saving && !p.waitForFinished(2)) {
            for (const QFileInfo &f : QDir(c.dir).entryInfoList(QDir::Files | QDir::Hidden))
                saving = saving || (f.fileName().startsWith(temp) && f.size() > 0);
        }
        QVERIFY2(saving, "sheetconv finished before its save could be interrupted");
        QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
        QVERIFY(p.waitForFinished(120000));
        // QProcess reports CrashExit when a process is ended by a signal. The converter must die
        // by the signal rather than exit normally after it.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        // Neither the temporary file nor any other file may remain, and an existing workbook keeps
        // its bytes; a new one must not appear.
        QCOMPARE(listing(c.dir), c.filesBefore);
        QCOMPARE(fileBytes(c.book), c.bookBefore);
    }
};

QTEST_GUILESS_MAIN(TestSheetconvSafety)
#include "test_sheetconv_safety.moc"
