// References to a table's columns by name, renamed with the columns: what
// is a reference, what only looks like one, and what cannot be renamed.

#include "structured_refs.h"

#include <QTest>

using structured_refs::Result;

Q_DECLARE_METATYPE(Result)

class TestStructuredRefs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a formula, the table that owns it when it is a calculated column (empty
    // otherwise), the Result expected from rename, and the text expected in out. The renames are
    // the ones built in rename().
    void rename_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("ownTable");  // the table whose calculated column it is
        QTest::addColumn<Result>("result");
        QTest::addColumn<QString>("renamed");
        // T_Data: qty -> 数量, price -> qty (names trade places), name -> a'b[1]; T_Other: qty -> q.
        QTest::newRow("a column") << "SUM(T_Data[qty])" << QString() << Result::Renamed << "SUM(T_Data[数量])";
        // The table's name matches in any case, and it is written back as it was typed; only the
        // column is replaced.
        QTest::newRow("the table's name in another case") << "SUM(t_DATA[QTY])" << QString() << Result::Renamed
                                                          << "SUM(t_DATA[数量])";
        // Each name is renamed from the formula as written, in one step. So price becomes qty, but
        // that qty is not then turned into 数量.
        QTest::newRow("names that trade places") << "T_Data[qty]*T_Data[price]" << QString() << Result::Renamed
                                                 << "T_Data[数量]*T_Data[qty]";
        QTest::newRow("this row and a span") << "SUM(T_Data[[#This Row],[qty]:[price]])" << QString() << Result::Renamed
                                             << "SUM(T_Data[[#This Row],[数量]:[qty]])";
        QTest::newRow("the @ form") << "T_Data[@qty]+T_Data[@[price]]" << QString() << Result::Renamed
                                    << "T_Data[@数量]+T_Data[@[qty]]";
        // The new name a'b[1 is written with escapes: the apostrophe becomes '' and the bracket
        // becomes '[, giving a''b'[1.
        QTest::newRow("a new name that needs escapes") << "COUNTA(T_Data[name])" << QString() << Result::Renamed
                                                       << "COUNTA(T_Data[a''b'[1])";
        // '#x is an escaped #x. No rename names it, so the text stays as it is.
        QTest::newRow("an old name with escapes") << "T_Data['#x]" << QString() << Result::Unchanged << "T_Data['#x]";
        // Only T_Other's own map applies to T_Other. T_Third has no entry, so its qty stays, yet
        // one changed reference is enough for Renamed.
        QTest::newRow("another table's columns") << "T_Other[qty]+T_Third[qty]" << QString() << Result::Renamed
                                                 << "T_Other[q]+T_Third[qty]";
        // The same text inside a string literal is left alone, while the real reference after & is
        // renamed.
        QTest::newRow("a string that looks like one") << "LEN(\"T_Data[qty]\")&T_Data[qty]" << QString()
                                                      << Result::Renamed << "LEN(\"T_Data[qty]\")&T_Data[数量]";
        QTest::newRow("a quoted sheet name that looks like one") << "'T_Data[qty]'!A1" << QString() << Result::Unchanged
                                                                 << "'T_Data[qty]'!A1";
        // The [1] before the sheet is not read as a table reference, and [#All] names no column,
        // so nothing changes.
        QTest::newRow("an external workbook") << "[1]Sheet1!A1+T_Data[#All]" << QString() << Result::Unchanged
                                              << "[1]Sheet1!A1+T_Data[#All]";
        // A reference with no table's name takes ownTable as its table.
        QTest::newRow("no table's name, in the table") << "[@qty]*2" << "T_Data" << Result::Renamed << "[@数量]*2";
        QTest::newRow("no table's name, in a table not renamed") << "[@qty]*2" << "T_Fourth" << Result::Unchanged
                                                                 << "[@qty]*2";
        // A reference with no table's name and no owning table cannot be resolved, so the result
        // is Impossible.
        QTest::newRow("no table's name, nowhere") << "SUM([qty])" << QString() << Result::Impossible << QString();
        QTest::newRow("a renamed table's reference never closed") << "SUM(T_Data[[qty]" << QString()
                                                                  << Result::Impossible << QString();
        QTest::newRow("nothing to rename") << "SUM(A1:A3)" << QString() << Result::Unchanged << "SUM(A1:A3)";
    }
    void rename()
    {
        QFETCH(QString, formula);
        QFETCH(QString, ownTable);
        QFETCH(Result, result);
        QFETCH(QString, renamed);
        // T_Data has three renames and T_Other has one. Every row of rename_data is read against
        // this same list.
        const std::vector<structured_refs::ColumnRenames> renames{
            {"T_Data", {{"qty", "数量"}, {"price", "qty"}, {"name", "a'b[1"}}}, {"T_Other", {{"qty", "q"}}}};
        std::string out;
        QCOMPARE(structured_refs::rename(formula.toStdString(), renames, ownTable.toStdString(), out), result);
        // Impossible rows carry an empty expected string, so out is compared only for the other
        // results.
        if (result != Result::Impossible)
            QCOMPARE(QString::fromStdString(out), renamed);
    }

    // Deep brackets (no column's name) and many references are read in one pass.
    void longFormulas()
    {
        const std::vector<structured_refs::ColumnRenames> renames{{"T", {{"a", "b"}}}};
        std::string out;
        // The a sits 200000 brackets deep and is not taken as T's column a, so the expected result
        // is Unchanged.
        const std::string deep = "T" + std::string(200000, '[') + "a" + std::string(200000, ']');
        QCOMPARE(structured_refs::rename(deep, renames, std::string(), out), Result::Unchanged);
        std::string many;
        // 20000 copies of T[a] joined by +, with a final 0 to close the expression; each copy is
        // expected to be rewritten.
        for (int i = 0; i < 20000; ++i)
            many += "T[a]+";
        QCOMPARE(structured_refs::rename(many + "0", renames, std::string(), out), Result::Renamed);
    }
};

QTEST_GUILESS_MAIN(TestStructuredRefs)
#include "test_structured_refs.moc"
