// sheetconv on an existing workbook: the block holds the CSV values, and
// everything else in the workbook is as it was.

#include "sheetconv_support.h"

#include <QTemporaryDir>
#include <QTest>

using namespace sheetconv_test;
using namespace Qt::StringLiterals;

namespace {

// Record i: a whole number, a text, a decimal.
Records sampleRecords(int count)
{
    // Builds count records of three fields each. For i = 2 they are "21" and "2.5" unquoted and
    // "品2" quoted, so the first field is always i * 10 + 1.
    Records records;
    for (int i = 0; i < count; ++i) {
        records.append({{QString::number(i * 10 + 1), false},
                        {QStringLiteral("品%1").arg(i), true},
                        {QStringLiteral("%1.5").arg(i), false}});
    }
    return records;
}

// A quoted field is expected back as its text and an unquoted one as a number; this fits the
// fields of sampleRecords, whose unquoted texts all parse as doubles.
QJsonValue expectedValue(const Field &f)
{
    if (f.quoted)
        return f.text;
    return f.text.toDouble();
}

// The block a run touches. Rows firstRow to lastWrittenRow, in columns firstColumn to lastColumn,
// receive CSV values. The rows after the last written one, up to clearToRow and in the same
// columns, are emptied. A clearToRow of 0 makes cleared false for every row above 0.
struct Area {
    int firstRow, firstColumn, lastWrittenRow, lastColumn, clearToRow;
    bool written(int row, int column) const
    {
        return row >= firstRow && row <= lastWrittenRow && column >= firstColumn && column <= lastColumn;
    }
    bool cleared(int row, int column) const
    {
        return row > lastWrittenRow && row <= clearToRow && column >= firstColumn && column <= lastColumn;
    }
};

// A cell openpyxl does not list is an empty one without style.
QJsonObject orEmpty(const QJsonValue &cell)
{
    // A listed cell comes back as it is. Otherwise the object holds a null value, type n and a
    // General, not bold style, so a vanished cell compares equal to a listed empty one.
    if (!cell.toObject().isEmpty())
        return cell.toObject();
    return {{QStringLiteral("v"), QJsonValue()},
            {QStringLiteral("t"), QStringLiteral("n")},
            {QStringLiteral("s"), QJsonArray{QStringLiteral("General"), false, QStringLiteral("None"), QJsonValue()}}};
}

// "B12" -> row 12, column 2.
void splitCell(const QString &name, int &row, int &column)
{
    column = 0;
    qsizetype i = 0;
    // Letters build the column in base 26 and the rest is the row: "AB7" gives A = 1, then 1 * 26
    // + 2 = 28, and row 7. Only upper-case ASCII letters give right columns.
    for (; i < name.size() && name[i].isLetter(); ++i)
        column = column * 26 + (name[i].unicode() - u'A' + 1);
    row = name.mid(i).toInt();
}

} // namespace

class TestSheetconvEdit : public QObject {
    Q_OBJECT
private:
    // Holds every file the tests make; QTemporaryDir removes its directory when the test object is
    // destroyed.
    QTemporaryDir m_tmp;
    QString m_dir;  // blanks and Japanese in every path
    QString m_template;
    // The dump of the untouched template, read once in initTestCase; the tests compare their
    // results against it.
    QJsonObject m_before;
    // Bumped before each new file name, so no two files of a run share a path.
    int m_serial = 0;
    QMap<QString, QJsonObject> m_kinds;  // the value-kind cases, converted once per kind of workbook
    QMap<QString, QJsonObject> m_dates;  // the date cases, converted once per workbook

    QString copyOfTemplate()
    {
        // A fresh copy per call keeps each run from seeing another's edits. The serial makes the
        // target path new, which QFile::copy needs because it does not overwrite.
        const QString path = m_dir + QStringLiteral("/ブック %1.xlsx").arg(++m_serial);
        QFile::copy(m_template, path);
        return path;
    }

    QString csvWith(const Records &records)
    {
        const QString path = m_dir + QStringLiteral("/データ %1.csv").arg(++m_serial);
        // qFatal ends the whole test process, since the run would otherwise read a CSV that does
        // not exist.
        if (!writeCsv(path, records))
            qFatal("cannot write the CSV file");
        return path;
    }

    // Builds the switches that follow the two paths. -Max is added only when max is not 0 and
    // -Clear only when clear is set, with -NoDisp and -NoSave always last. For example,
    // options("売上", 3, 2, 8, true) gives -Sheet:売上 -Row:3 -Col:2 -Max:8 -Clear -NoDisp -NoSave.
    static QStringList options(const QString &sheet, int row, int column, int max = 0, bool clear = false)
    {
        QStringList o{QStringLiteral("-Sheet:") + sheet, QStringLiteral("-Row:%1").arg(row),
                      QStringLiteral("-Col:%1").arg(column)};
        if (max)
            o << QStringLiteral("-Max:%1").arg(max);
        if (clear)
            o << QStringLiteral("-Clear");
        return o << QStringLiteral("-NoDisp") << QStringLiteral("-NoSave");
    }

    // Sheets other than `target`, names, merges and charts are unchanged; the package is sound.
    void checkRestOfWorkbook(const QJsonObject &after, const QString &target)
    {
        // After any edit the package must show no problems and must ask for a full calculation on
        // load, which initTestCase checks the template does not.
        QCOMPARE(after[QStringLiteral("problems")].toArray(), QJsonArray());
        QVERIFY(after[QStringLiteral("fullCalcOnLoad")].toBool());
        QCOMPARE(after[QStringLiteral("names")], m_before[QStringLiteral("names")]);
        const QJsonObject sheetsBefore = m_before[QStringLiteral("sheets")].toObject();
        const QJsonObject sheetsAfter = after[QStringLiteral("sheets")].toObject();
        // Every sheet but the target must compare equal as a whole, cells included. The target is
        // held only to its merges and charts here; the caller checks its cells.
        for (auto it = sheetsBefore.begin(); it != sheetsBefore.end(); ++it) {
            if (it.key() != target)
                QCOMPARE(sheetsAfter[it.key()], it.value());
        }
        QCOMPARE(sheetsAfter[target][QStringLiteral("merged")], sheetsBefore[target][QStringLiteral("merged")]);
        QCOMPARE(sheetsAfter[target][QStringLiteral("charts")], sheetsBefore[target][QStringLiteral("charts")]);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Builds the template once and checks the baseline the other tests rely on: no error or
        // problems, no full calculation on load and some cached formula results. Finding these
        // changed later therefore shows that sheetconv changed them.
        QVERIFY(m_tmp.isValid());
        m_dir = m_tmp.filePath(QStringLiteral("作業 フォルダ"));
        QVERIFY(QDir().mkpath(m_dir));
        m_template = m_dir + QStringLiteral("/ひな形 元.xlsx");
        QVERIFY(makeTemplate(m_template));
        m_before = dumpWorkbook(m_template);
        QVERIFY2(!m_before.contains(QStringLiteral("error")), qPrintable(m_before[QStringLiteral("error")].toString()));
        QCOMPARE(m_before[QStringLiteral("problems")].toArray(), QJsonArray());
        QVERIFY(!m_before[QStringLiteral("fullCalcOnLoad")].toBool());
        QVERIFY(!m_before[QStringLiteral("cachedFormulaValues")].toArray().isEmpty());
    }

    // One row per block. The sheet "1" picks the first sheet by number, max cuts or bounds the
    // rows written, and clear empties the rows between the last record and the maximum. For "clear
    // with no records left", 1 record with max 6 writes row 3 and empties rows 4 to 8.
    void writesTheBlockAndNothingElse_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<int>("records");
        QTest::newRow("sheet by name") << QStringLiteral("売上") << 3 << 2 << 0 << false << 4;
        QTest::newRow("sheet by number") << QStringLiteral("1") << 3 << 2 << 0 << false << 4;
        QTest::newRow("maximum cuts the records") << QStringLiteral("売上") << 3 << 2 << 2 << false << 4;
        QTest::newRow("maximum without clear") << QStringLiteral("売上") << 3 << 2 << 8 << false << 3;
        QTest::newRow("clear down to the maximum") << QStringLiteral("売上") << 3 << 2 << 8 << true << 3;
        QTest::newRow("clear with no records left") << QStringLiteral("売上") << 3 << 2 << 6 << true << 1;
        QTest::newRow("past the template's rows") << QStringLiteral("売上") << 11 << 2 << 0 << false << 5;
        QTest::newRow("second sheet from A1") << QStringLiteral("Other") << 1 << 1 << 0 << false << 2;
    }
    void writesTheBlockAndNothingElse()
    {
        QFETCH(QString, sheet);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, max);
        QFETCH(bool, clear);
        QFETCH(int, records);
        const QString book = copyOfTemplate();
        const Records data = sampleRecords(records);
        const Run run = runSheetconv(QStringList{csvWith(data), book} + options(sheet, row, column, max, clear));
        // Both an empty error output and exit code 0 are required, so a run that prints anything
        // to its error output fails here.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);

        const QJsonObject after = dumpWorkbook(book);
        QVERIFY2(!after.contains(QStringLiteral("error")), qPrintable(after[QStringLiteral("error")].toString()));
        // The number "1" is expected to mean the first sheet, 売上, whose name the dump uses as its
        // key.
        const QString target = sheet == QStringLiteral("1") ? QStringLiteral("売上") : sheet;
        checkRestOfWorkbook(after, target);

        // -Max bounds the rows written: max 2 with 4 records writes 2 rows, and max 8 with 3
        // records writes 3.
        const int written = max ? qMin(max, records) : records;
        // For row 3, column 2, max 8, clear and 3 records: rows 3 to 5 of columns 2 to 4 are
        // written and rows 6 to 10 are cleared. Without clear or without max, clearToRow is 0 and
        // nothing counts as cleared.
        const Area area{row, column, row + written - 1, column + 2, clear && max ? row + max - 1 : 0};
        const QJsonObject before = m_before[QStringLiteral("sheets")][target][QStringLiteral("cells")].toObject();
        const QJsonObject now = after[QStringLiteral("sheets")][target][QStringLiteral("cells")].toObject();
        // Walks the template's cells: a written cell must keep its style, a cleared one must lose
        // its value but keep its style, and any other must be identical. orEmpty lets a cell
        // missing from the new dump count as an empty, unstyled cell.
        for (auto it = before.begin(); it != before.end(); ++it) {
            int r, c;
            splitCell(it.key(), r, c);
            const QJsonObject was = it.value().toObject();
            const QJsonObject is = orEmpty(now[it.key()]);
            if (area.written(r, c)) {
                QCOMPARE(is[QStringLiteral("s")], was[QStringLiteral("s")]);  // the style stays
            } else if (area.cleared(r, c)) {
                QVERIFY2(is[QStringLiteral("v")].isNull(), qPrintable(it.key()));
                QCOMPARE(is[QStringLiteral("s")], was[QStringLiteral("s")]);
            } else {
                QVERIFY2(is == was, qPrintable(it.key()));
            }
        }
        // The reverse walk: a cell the template did not have may appear only inside the written
        // block.
        for (auto it = now.begin(); it != now.end(); ++it) {
            int r, c;
            splitCell(it.key(), r, c);
            QVERIFY2(before.contains(it.key()) || area.written(r, c), qPrintable(it.key()));
        }
        // Checks each written field's value and type: quoted fields as strings of type s, the
        // others as numbers of type n.
        for (int i = 0; i < written; ++i) {
            for (int k = 0; k < 3; ++k) {
                const QString name = cellName(row + i, column + k);
                const Field &f = data[i][k];
                const QJsonObject cell = now[name].toObject();
                QCOMPARE(cell[QStringLiteral("v")], expectedValue(f));
                QCOMPARE(cell[QStringLiteral("t")].toString(), f.quoted ? QStringLiteral("s") : QStringLiteral("n"));
                // A new cell takes the column's format, as Excel gives it when typing.
                if (!before.contains(name)) {
                    // The test expects column 4 (D) of 売上 to give new cells the 0.0% format, and
                    // every other column to give General.
                    const QString format = target == QStringLiteral("売上") && column + k == 4
                                             ? QStringLiteral("0.0%") : QStringLiteral("General");
                    QCOMPARE(cell[QStringLiteral("s")].toArray().first().toString(), format);
                }
            }
        }
    }

    // The expectations set the rules. A quoted field is text unless it is a date. An unquoted
    // number becomes a number only with no leading zero and at most 15 significant digits; zeros
    // between digits count, trailing zeros of a fraction do not. A date needs a real day from 1900
    // on, with a two-digit month and day. A CR LF inside a field is stored as LF.
    void valueKinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<QJsonValue>("expected");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("book");
        // Every case is one record of one CSV file, written once over the
        // template's values and once into a new workbook.
        const struct {
            const char *name;
            QString text;
            bool quoted;
            QJsonValue expected;
            const char *type;
        } cases[] = {
            // First, so they land on old values: a blank field empties the cell.
            {"empty", QString(), false, QJsonValue(), "n"},
            {"empty quoted", QString(), true, QJsonValue(), "n"},
            {"whole number", QStringLiteral("42"), false, 42, "n"},
            {"negative decimal", QStringLiteral("-3.25"), false, -3.25, "n"},
            {"exponent", QStringLiteral("1.5E+3"), false, 1500, "n"},
            {"plus sign", QStringLiteral("+7"), false, 7, "n"},
            {"leading dot", QStringLiteral(".5"), false, 0.5, "n"},
            {"zero", QStringLiteral("0"), false, 0, "n"},
            {"quoted number is text", QStringLiteral("123"), true, "123", "s"},
            {"leading zeros are text", QStringLiteral("007"), false, "007", "s"},
            {"unquoted word", QStringLiteral("abc"), false, "abc", "s"},
            {"quoted date", QStringLiteral("2024-01-31"), true, "2024-01-31 00:00:00", "d"},
            {"date with slashes", QStringLiteral("2024/02/29"), false, "2024-02-29 00:00:00", "d"},
            {"timestamp", QStringLiteral("2024-01-31 13:45:30"), true, "2024-01-31 13:45:30", "d"},
            {"timestamp in minutes", QStringLiteral("2024/01/31 09:05"), false, "2024-01-31 09:05:00", "d"},
            {"timestamp with a fraction", QStringLiteral("2024-01-31 08:00:00.5"), false, "2024-01-31 08:00:00.500000", "d"},
            {"first day of the 1900 system", QStringLiteral("1900-01-01"), false, "1900-01-01 00:00:00", "d"},
            {"no such day", QStringLiteral("2023-02-29"), true, "2023-02-29", "s"},
            {"month without its zero", QStringLiteral("2024-1-31"), false, "2024-1-31", "s"},
            {"before 1900", QStringLiteral("1899-12-31"), false, "1899-12-31", "s"},
            {"date and a word", QStringLiteral("2024-01-31 頃"), true, "2024-01-31 頃", "s"},
            {"15 significant digits", QStringLiteral("123456789012345"), false, 123456789012345.0, "n"},
            {"16 significant digits", QStringLiteral("1234567890123456"), false, "1234567890123456", "s"},
            {"16 significant decimals", QStringLiteral("0.0001234567890123456"), false, "0.0001234567890123456", "s"},
            {"zeros between digits count", QStringLiteral("100000000000000000000.500000000"), false, "100000000000000000000.500000000", "s"},
            {"trailing zeros of a fraction", QStringLiteral("1.500000000000000000"), false, 1.5, "n"},
            {"too large for a number", QStringLiteral("1e999"), false, "1e999", "s"},
            {"CP932 characters", QStringLiteral("髙橋①～㈱ｶﾅ"), true, "髙橋①～㈱ｶﾅ", "s"},
            {"comma and quote", QStringLiteral("a,\"b\""), true, "a,\"b\"", "s"},
            {"lines CR LF", QStringLiteral("一行目\r\n二行目"), true, "一行目\n二行目", "s"},
            {"lines LF", QStringLiteral("x\ny\n"), true, "x\ny\n", "s"},
            {"blanks at both ends", QStringLiteral("  両端  "), true, "  両端  ", "s"},
            {"markup characters", QStringLiteral("<a & b>"), true, "<a & b>", "s"},
            // Excel's escape for characters XML cannot carry; openpyxl shows it as written.
            {"control character", QStringLiteral("a\x01z"), true, "a_x0001_z", "s"},
        };
        // Both conversions run only while the cache is empty, so every row of valueKinds reads one
        // pair of dumps. Each case is a one-field record, so case n, counting from 0, lands in
        // column B at row 3 + n.
        if (m_kinds.isEmpty()) {
            Records records;
            for (const auto &c : cases)
                records.append({{c.text, c.quoted}});
            const QString csv = csvWith(records);
            const QString edited = copyOfTemplate();
            // Nothing creates this path before the run, so sheetconv writes a new workbook there.
            const QString created = m_dir + QStringLiteral("/新規 %1.xlsx").arg(++m_serial);
            for (const QString &book : {edited, created}) {
                const Run run = runSheetconv(QStringList{csv, book} + options(QStringLiteral("売上"), 3, 2));
                // A failed conversion ends the test process, since every row depends on these two
                // dumps.
                if (run.exitCode != 0)
                    qFatal("sheetconv failed: %s", qPrintable(run.err));
            }
            m_kinds[QStringLiteral("template")] = dumpWorkbook(edited);
            m_kinds[QStringLiteral("new workbook")] = dumpWorkbook(created);
        }
        // Rows are named "case, book" and given the cell each case was written to, counting from
        // B3 as set by the run's -Row:3 -Col:2.
        for (const QString &book : {QStringLiteral("template"), QStringLiteral("new workbook")}) {
            int row = 3;
            for (const auto &c : cases) {
                QTest::addRow("%s, %s", c.name, qPrintable(book))
                    << c.text << c.quoted << c.expected << QString::fromLatin1(c.type) << cellName(row++, 2)
                    << book;
            }
        }
    }
    void valueKinds()
    {
        QFETCH(QJsonValue, expected);
        QFETCH(QString, type);
        QFETCH(QString, cell);
        QFETCH(QString, book);
        // An emptied cell may be absent from the dump; orEmpty turns it into a null value of type
        // n, which is what the empty cases expect.
        const QJsonObject dump = m_kinds[book];
        QCOMPARE(dump[QStringLiteral("problems")].toArray(), QJsonArray());
        const QJsonObject c = orEmpty(cellOf(dump, QStringLiteral("売上"), cell));
        QCOMPARE(c[QStringLiteral("v")], expected);
        QCOMPARE(c[QStringLiteral("t")].toString(), type);
    }

    // A date keeps the number format that its cell has; a cell without one
    // (General, or no cell yet) gets a copy of its style with a date format,
    // a text cell ("@") keeps the date as text. A workbook that counts from
    // 1904 gets its own serial numbers.
    void datesTakeADateFormat_data()
    {
        // The cell column may carry a prefix naming the workbook, "1904:" or "new:"; without one
        // it refers to the workbook with preset formats. Rows A1 to A6 match the six CSV records
        // in order. A2, for example, receives the quoted "2024/01/31" in a bold General cell and
        // ends as a bold yyyy/mm/dd date.
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("bold");
        QTest::newRow("a date format of its own") << u"A1"_s << QJsonValue("2024-01-31 00:00:00") << u"d"_s << u"yyyy年m月d日"_s << false;
        QTest::newRow("General, bold") << u"A2"_s << QJsonValue("2024-01-31 00:00:00") << u"d"_s << u"yyyy/mm/dd"_s << true;
        QTest::newRow("no cell yet") << u"A3"_s << QJsonValue("2024-01-31 00:00:00") << u"d"_s << u"yyyy/mm/dd"_s << false;
        // A text-formatted cell keeps the field as the string "2024-01-31", without a time part.
        QTest::newRow("text format") << u"A4"_s << QJsonValue("2024-01-31") << u"s"_s << u"@"_s << false;
        // Under a number format the date is stored as a plain number of type n, and the format
        // stays.
        QTest::newRow("number format") << u"A5"_s << QJsonValue(45322) << u"n"_s << u"#,##0"_s << false;
        QTest::newRow("with a time") << u"A6"_s << QJsonValue("2024-01-31 12:30:00") << u"d"_s << u"yyyy/mm/dd hh:mm:ss"_s << true;
        QTest::newRow("1904 system") << u"1904:A1"_s << QJsonValue("2024-01-31 12:30:00") << u"d"_s << u"yyyy/mm/dd hh:mm:ss"_s << false;
        QTest::newRow("1904 system, a second date") << u"1904:A2"_s << QJsonValue("1904-01-02 00:00:00") << u"d"_s << u"yyyy/mm/dd"_s << false;
        QTest::newRow("new workbook, date") << u"new:A1"_s << QJsonValue("2024-01-31 00:00:00") << u"d"_s << u"yyyy/mm/dd"_s << false;
        QTest::newRow("new workbook, time") << u"new:A6"_s << QJsonValue("2024-01-31 12:30:00") << u"d"_s << u"yyyy/mm/dd hh:mm:ss"_s << false;
    }
    void datesTakeADateFormat()
    {
        QFETCH(QString, cell);
        QFETCH(QJsonValue, value);
        QFETCH(QString, type);
        QFETCH(QString, format);
        QFETCH(bool, bold);
        // The three workbooks are converted once, on the first row, and reused by the rows after
        // it.
        if (m_dates.isEmpty()) {
            const QString formatted = m_dir + u"/書式 %1.xlsx"_s.arg(++m_serial);
            const QString mac = m_dir + u"/1904 %1.xlsx"_s.arg(++m_serial);
            const QString created = m_dir + u"/新規 %1.xlsx"_s.arg(++m_serial);
            // The Python helper makes only the formatted and the 1904 workbooks; created does not
            // exist, so sheetconv makes it.
            const QJsonObject made = runPython(kMakeDateTemplates, {formatted, mac});
            QVERIFY2(!made.contains(u"error"_s), qPrintable(made[u"error"_s].toString()));
            const QString csv = csvWith({{{u"2024-01-31"_s, false}}, {{u"2024/01/31"_s, true}}, {{u"2024-01-31"_s, false}},
                                         {{u"2024-01-31"_s, true}}, {{u"2024-01-31"_s, false}},
                                         {{u"2024-01-31 12:30:00"_s, false}}});
            const QString macCsv = csvWith({{{u"2024-01-31 12:30:00"_s, true}}, {{u"1904-01-02"_s, false}}});
            // The formatted workbook and the new one take the same six records, while the 1904
            // workbook takes its own two.
            for (const auto &[book, data] : {std::pair{formatted, csv}, std::pair{mac, macCsv}, std::pair{created, csv}}) {
                const Run run = runSheetconv(QStringList{data, book} + options(u"日付"_s, 1, 1));
                QVERIFY2(run.exitCode == 0, qPrintable(run.err));
            }
            m_dates[QString()] = dumpWorkbook(formatted);
            m_dates[u"1904"_s] = dumpWorkbook(mac);
            m_dates[u"new"_s] = dumpWorkbook(created);
        }
        // The part before the colon selects the dump, with an empty key for the formatted
        // workbook. section(-1) gives the cell name whether or not a prefix is present.
        const QString book = cell.contains(u':') ? cell.section(u':', 0, 0) : QString();
        const QJsonObject dump = m_dates[book];
        QCOMPARE(dump[u"problems"_s].toArray(), QJsonArray());
        const QJsonObject c = cellOf(dump, u"日付"_s, cell.section(u':', -1));
        QCOMPARE(c[u"v"_s], value);
        QCOMPARE(c[u"t"_s].toString(), type);
        // The style array's first entry is the number format and its second is whether the font is
        // bold.
        QCOMPARE(c[u"s"_s].toArray().at(0).toString(), format);
        QCOMPARE(c[u"s"_s].toArray().at(1).toBool(), bold);
    }

    void formulasInTheBlock_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        // Each row writes two records of three fields at the given cell. Row 3, column 2 covers
        // B3:D4; row 4, column 3 covers C4:E5.
        QTest::newRow("over a shared formula's first cell") << 3 << 2;
        QTest::newRow("over a plain formula") << 4 << 3;
        QTest::newRow("no formula overwritten") << 30 << 10;
    }
    void formulasInTheBlock()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        const QString book = copyOfTemplate();
        const Run run = runSheetconv(QStringList{csvWith(sampleRecords(2)), book} + options(QStringLiteral("売上"), row, column));
        QCOMPARE(run.exitCode, 0);
        const QJsonObject after = dumpWorkbook(book);
        QCOMPARE(after[QStringLiteral("problems")].toArray(), QJsonArray());
        QVERIFY(after[QStringLiteral("fullCalcOnLoad")].toBool());
        // Every formula of the workbook is computed on opening: none keeps its cached result, nor the chain.
        QVERIFY(!after[QStringLiteral("parts")].toArray().contains(QStringLiteral("xl/calcChain.xml")));
        QCOMPARE(after[QStringLiteral("cachedFormulaValues")].toArray(), QJsonArray());
        // The cells that shared the overwritten formula carry it themselves now.
        for (int r = row + 2; r <= 12; ++r) {
            QCOMPARE(cellOf(after, QStringLiteral("売上"), QStringLiteral("D%1").arg(r))[QStringLiteral("v")],
                     QJsonValue(QStringLiteral("=B%1*C%1+SUM($C$3:C%1)-'Other'!B%2+LEN(\"A1\")+LOG10(A%1)")
                                    .arg(r).arg(r - 1)));
        }
        // The plain formula in G2 must stay unchanged in every case.
        QCOMPARE(cellOf(after, QStringLiteral("売上"), QStringLiteral("G2"))[QStringLiteral("v")],
                 QJsonValue("=SUM(C3:C12)"));
        // The block's first column holds the whole numbers of sampleRecords, 1 and then 11.
        for (int i = 0; i < 2; ++i) {
            const QJsonObject cell = cellOf(after, QStringLiteral("売上"), cellName(row + i, column));
            QCOMPARE(cell[QStringLiteral("v")], QJsonValue(i * 10 + 1));
        }
    }

    // A sheet's filter over the list, and the names over exactly it (or over
    // exactly the block's columns from its first row or header), follow the
    // rows written; other names stay.
    void filtersAndNamesFollowTheRows_data()
    {
        // The list has a header in row 1 and old rows 2 to 5 under a filter over A1:C5, and each
        // run writes from A2. With 9 records the end is row 10. With 2 records and no clear, old
        // rows 4 and 5 remain, so the end stays 5. With max 6 and clear, the rows after the
        // records are emptied, so the end is the last record's row.
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<int>("lastRow");  // of the filter and the names that follow it
        QTest::newRow("more rows") << 9 << 0 << false << 10;
        QTest::newRow("fewer rows, not cleared") << 2 << 0 << false << 5;
        QTest::newRow("fewer rows, cleared") << 2 << 6 << true << 3;
        QTest::newRow("one row, cleared: the header and one row") << 1 << 6 << true << 2;
    }
    void filtersAndNamesFollowTheRows()
    {
        QFETCH(int, records);
        QFETCH(int, max);
        QFETCH(bool, clear);
        QFETCH(int, lastRow);
        const QString book = m_dir + u"/フィルタ %1.xlsx"_s.arg(++m_serial);
        // The names cover the list's body, the body with its header, and a relative form. Four
        // more ranges must stay as they are: one a column wider, one elsewhere, one starting a row
        // lower and one over the header only.
        const QJsonObject made = runPython(R"PY(
import sys
import openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "一覧 表"
ws.append(["name", "qty", "price", "note"])
for i in range(4):
    ws.append(["old%d" % i, i, 7, "n"])
ws.auto_filter.ref = "A1:C5"
for name, ref in [("Body", "$A$2:$C$5"), ("WithHeader", "$A$1:$C$5"), ("Relative", "A2:C5"),
                  ("Wider", "$A$2:$D$5"), ("Elsewhere", "$A$10:$C$12"), ("Lower", "$A$3:$C$5"),
                  ("HeaderOnly", "$A$1:$C$1")]:
    wb.defined_names.append(DefinedName(name, attr_text="'一覧 表'!" + ref))
wb.save(sys.argv[1])
print("{}")
)PY", {book});
        QVERIFY2(!made.contains(u"error"_s), qPrintable(made[u"error"_s].toString()));
        Records data;
        for (int i = 0; i < records; ++i)
            data.append({{u"品%1"_s.arg(i), true}, {QString::number(i), false}, {u"3"_s, false}});
        const QString csv = csvWith(data);
        // Row 2, column 1 puts the block straight under the header.
        const Run run = runSheetconv(QStringList{csv, book} + options(u"一覧 表"_s, 2, 1, max, clear));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QJsonObject after = dumpWorkbook(book);
        QCOMPARE(after[u"problems"_s].toArray(), QJsonArray());
        const QString last = QString::number(lastRow);
        QCOMPARE(after[u"sheets"_s][u"一覧 表"_s][u"autoFilter"_s].toString(), u"A1:C"_s + last);
        const QJsonObject names = after[u"names"_s].toObject();
        QCOMPARE(names[u"Body"_s].toString(), u"'一覧 表'!$A$2:$C$"_s + last);
        QCOMPARE(names[u"WithHeader"_s].toString(), u"'一覧 表'!$A$1:$C$"_s + last);
        QCOMPARE(names[u"Relative"_s].toString(), u"'一覧 表'!A2:C"_s + last);
        QCOMPARE(names[u"Wider"_s].toString(), u"'一覧 表'!$A$2:$D$5"_s);
        QCOMPARE(names[u"Elsewhere"_s].toString(), u"'一覧 表'!$A$10:$C$12"_s);
        QCOMPARE(names[u"Lower"_s].toString(), u"'一覧 表'!$A$3:$C$5"_s);
        QCOMPARE(names[u"HeaderOnly"_s].toString(), u"'一覧 表'!$A$1:$C$1"_s);
    }

    // In a one-column list, names of a single cell (the header, the first
    // value) stay cells; the name over the column's rows follows them.
    void singleCellNamesStayCells()
    {
        // The list is one column: a header in A1 and values in A2 and A3. Five records from A2
        // reach A6, so only Column, which spanned the rows, grows to $A$6; the single-cell names
        // Title and First stay.
        const QString book = m_dir + u"/名前 %1.xlsx"_s.arg(++m_serial);
        const QJsonObject made = runPython(R"PY(
import sys
import openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for row in [["h"], [1], [2]]:
    ws.append(row)
for name, ref in [("Title", "$A$1"), ("First", "$A$2"), ("Column", "$A$2:$A$3")]:
    wb.defined_names.append(DefinedName(name, attr_text="Data!" + ref))
wb.save(sys.argv[1])
print("{}")
)PY", {book});
        QVERIFY2(!made.contains(u"error"_s), qPrintable(made[u"error"_s].toString()));
        Records data;
        for (int i = 0; i < 5; ++i)
            data.append({{QString::number(i), false}});
        const Run run = runSheetconv(QStringList{csvWith(data), book} + options(u"Data"_s, 2, 1));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QJsonObject names = dumpWorkbook(book)[u"names"_s].toObject();
        QCOMPARE(names[u"Title"_s].toString(), u"Data!$A$1"_s);
        QCOMPARE(names[u"First"_s].toString(), u"Data!$A$2"_s);
        QCOMPARE(names[u"Column"_s].toString(), u"Data!$A$2:$A$6"_s);
    }

    // A table that would grow over another is refused: Excel would not open
    // the workbook. The workbook stays as it was.
    void tablesThatWouldOverlapAreRefused()
    {
        // T_Up covers A1:C4 and T_Down covers A6:C7, with row 5 empty between them. Six records
        // from A2 end at row 7, so T_Up would have to grow over T_Down's rows 6 and 7.
        const QString book = m_dir + u"/テーブル %1.xlsx"_s.arg(++m_serial);
        const QJsonObject made = runPython(R"PY(
import sys
import openpyxl
from openpyxl.worksheet.table import Table
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for row in [["a", "b", "c"], [1, 2, 3], [1, 2, 3], [1, 2, 3], [], ["d", "e", "f"], [4, 5, 6]]:
    ws.append(row)
ws.add_table(Table(displayName="T_Up", ref="A1:C4"))
ws.add_table(Table(displayName="T_Down", ref="A6:C7"))
wb.save(sys.argv[1])
print("{}")
)PY", {book});
        QVERIFY2(!made.contains(u"error"_s), qPrintable(made[u"error"_s].toString()));
        const QByteArray before = fileBytes(book);
        const Run run = runSheetconv(QStringList{csvWith(sampleRecords(6)), book} + options(u"Data"_s, 2, 1));
        // Exit code 3 marks the refusal, and the file's bytes must be identical to before, so
        // nothing is written.
        QCOMPARE(run.exitCode, 3);
        QVERIFY2(run.err.startsWith(u"テーブル「T_Up」を書き込んだ行まで広げると、テーブル「T_Down」と重なります"_s), qPrintable(run.err));
        QCOMPARE(fileBytes(book), before);
    }

    // A table's name from a hostile workbook reaches the message without its
    // control characters: an escape sequence would drive the terminal.
    void tableNamesInMessagesAreShownSafely()
    {
        // After openpyxl saves, the script rewrites the package with the first table's display
        // name replaced by one holding control characters. Six records from A2 end at row 7, so
        // T_Up (A1:C3) would grow over T_Down (A5:C6), and its name reaches the message.
        const QString book = m_dir + u"/制御 %1.xlsx"_s.arg(++m_serial);
        const QJsonObject made = runPython(R"PY(
import sys
import zipfile
import openpyxl
from openpyxl.worksheet.table import Table
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for row in [["a", "b", "c"], [1, 2, 3], [1, 2, 3], [], ["d", "e", "f"], [4, 5, 6]]:
    ws.append(row)
ws.add_table(Table(displayName="T_Up", ref="A1:C3"))
ws.add_table(Table(displayName="T_Down", ref="A5:C6"))
wb.save(sys.argv[1])
with zipfile.ZipFile(sys.argv[1]) as z:
    parts = {n: z.read(n) for n in z.namelist()}
for n in parts:
    parts[n] = parts[n].replace(b"displayName=\x22T_Up\x22", b"displayName=\x22T\x1b\x5b31m\xe2\x80\xaeUp\x22")
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for n, d in parts.items():
        z.writestr(n, d)
print("{}")
)PY", {book});
        QVERIFY2(!made.contains(u"error"_s), qPrintable(made[u"error"_s].toString()));
        const Run run = runSheetconv(QStringList{csvWith(sampleRecords(6)), book} + options(u"Data"_s, 2, 1));
        QCOMPARE(run.exitCode, 3);
        // The expected text shows each control character written as U+ and four hex digits, with
        // the printable characters around it kept.
        QVERIFY2(run.err.startsWith(u"テーブル「TU+001B[31mU+202EUp」を書き込んだ行まで広げると"_s), qPrintable(run.err));
    }

    // An empty word picks the first sheet, a number (full-width digits included) picks a sheet by
    // position, and a name matches regardless of case. 月次 and 集計 arrive as separate arguments and
    // must end as one name with a blank. A missing name adds a sheet at the end. 5, past the last
    // sheet, adds sheets up to it named Sheet4 and Sheet5, while 2024 is taken as a new name.
    void sheetSelection_data()
    {
        QTest::addColumn<QStringList>("sheetWords");  // the words after -Sheet:, as a blank-split line gives them
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("added");
        const QStringList none;
        QTest::newRow("empty is the first") << QStringList{QString()} << QStringLiteral("売上") << none;
        QTest::newRow("number") << QStringList{QStringLiteral("2")} << QStringLiteral("Other") << none;
        QTest::newRow("full-width number") << QStringList{QStringLiteral("２")} << QStringLiteral("Other") << none;
        QTest::newRow("name in other case") << QStringList{QStringLiteral("OTHER")} << QStringLiteral("Other") << none;
        QTest::newRow("missing name with a blank")
            << QStringList{QStringLiteral("月次"), QStringLiteral("集計")} << QStringLiteral("月次 集計")
            << QStringList{QStringLiteral("月次 集計")};
        QTest::newRow("number past the last sheet")
            << QStringList{QStringLiteral("5")} << QStringLiteral("Sheet5")
            << QStringList{QStringLiteral("Sheet4"), QStringLiteral("Sheet5")};
        QTest::newRow("number as a new name") << QStringList{QStringLiteral("2024")} << QStringLiteral("2024")
                                              << QStringList{QStringLiteral("2024")};
    }
    void sheetSelection()
    {
        QFETCH(QStringList, sheetWords);
        QFETCH(QString, target);
        QFETCH(QStringList, added);
        const QString book = copyOfTemplate();
        // Built by hand rather than with options, so no -Max, -Clear, -NoDisp or -NoSave reaches
        // sheetconv; any words after the first follow as arguments of their own.
        QStringList args{csvWith({{{QStringLiteral("値"), true}, {QStringLiteral("5"), false}}}), book,
                         QStringLiteral("-Sheet:") + sheetWords.first()};
        args << sheetWords.mid(1) << QStringLiteral("-Row:25") << QStringLiteral("-Col:1");
        const Run run = runSheetconv(args);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        const QJsonObject after = dumpWorkbook(book);
        QCOMPARE(after[QStringLiteral("problems")].toArray(), QJsonArray());
        // Added sheets are expected after the template's own, in the order given.
        QJsonArray names = m_before[QStringLiteral("sheetnames")].toArray();
        for (const QString &name : added)
            names.append(name);
        QCOMPARE(after[QStringLiteral("sheetnames")].toArray(), names);
        QCOMPARE(cellOf(after, target, QStringLiteral("A25"))[QStringLiteral("v")], QJsonValue("値"));
        QCOMPARE(cellOf(after, target, QStringLiteral("B25"))[QStringLiteral("v")], QJsonValue(5));
        // When a sheet was added the target is new, so every template sheet must be unchanged,
        // cells included.
        if (added.isEmpty())
            return;
        const QJsonObject sheetsBefore = m_before[QStringLiteral("sheets")].toObject();
        for (auto it = sheetsBefore.begin(); it != sheetsBefore.end(); ++it)
            QCOMPARE(after[QStringLiteral("sheets")][it.key()], it.value());
    }
};

// Generates a main with a QCoreApplication and no GUI, which runs every private slot of the class.
QTEST_GUILESS_MAIN(TestSheetconvEdit)
#include "test_sheetconv_edit.moc"
