/*
 * Checks how the query designer reads and writes a selected-item entry, and the order of its fixed
 * label and operator tables. Each parse_data row gives an entry and the parts it must split into.
 * parse compares those parts with both parseSelectedItem and isAggregateEntry, then formats the
 * aggregate rows back to the same text. columnNameOfEntry checks only the column part.
 * aggregateFunctions and operatorTable pin the index of each label and operator, so the tests
 * break if either table is reordered.
 */
#include "core/query_design.h"

#include <QTest>

class TestQueryDesign : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("aggregate");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("column");
        QTest::newRow("plain") << QStringLiteral("PRICE") << false << QString() << QString() << QStringLiteral("PRICE");
        // An aggregate entry has the shape alias, colon, one of the known labels, then the column
        // in angle brackets: here alias 式1, label 合計, column PRICE.
        QTest::newRow("sum") << QStringLiteral("式1:合計<PRICE>") << true << QStringLiteral("式1") << QStringLiteral("合計") << QStringLiteral("PRICE");
        // The column runs from the bracket after the label to the final ">", so an inner "<" stays
        // in it: "a:最大値<x<y>" gives column "x<y".
        QTest::newRow("column with colon-free brackets") << QStringLiteral("a:最大値<x<y>") << true << QStringLiteral("a") << QStringLiteral("最大値") << QStringLiteral("x<y");
        // Catalog names with the item's own separators stay plain columns;
        // only an entry of the full aggregate shape is read as one.
        QTest::newRow("text after the colon is no label") << QStringLiteral("a:b:平均<C>") << false << QString() << QString() << QStringLiteral("a:b:平均<C>");
        QTest::newRow("column with a colon") << QStringLiteral("a:b") << false << QString() << QString() << QStringLiteral("a:b");
        QTest::newRow("column with brackets") << QStringLiteral("a<b>") << false << QString() << QString() << QStringLiteral("a<b>");
        // 総計 is not one of the five labels that aggregateFunctions lists, so the whole entry falls
        // back to a plain column name.
        QTest::newRow("unknown label") << QStringLiteral("x:総計<C>") << false << QString() << QString() << QStringLiteral("x:総計<C>");
        // Without the closing ">" the aggregate shape is incomplete, and the text is kept whole as
        // a column.
        QTest::newRow("no closing bracket") << QStringLiteral("x:合計<C") << false << QString() << QString() << QStringLiteral("x:合計<C");
        QTest::newRow("aggregate of a column with a colon") << QStringLiteral("x:カウント<a:b>") << true << QStringLiteral("x") << QStringLiteral("カウント") << QStringLiteral("a:b");
        QTest::newRow("aggregate of a column with brackets") << QStringLiteral("x:最小値<a<b>>") << true << QStringLiteral("x") << QStringLiteral("最小値") << QStringLiteral("a<b>");
        // The alias may hold "<", because the split is made at the colon that comes before a known
        // label: "a<b" is the alias, and C is the column.
        QTest::newRow("alias with a bracket") << QStringLiteral("a<b:合計<C>") << true << QStringLiteral("a<b") << QStringLiteral("合計") << QStringLiteral("C");
    }
    void parse()
    {
        QFETCH(QString, entry);
        QFETCH(bool, aggregate);
        QFETCH(QString, alias);
        QFETCH(QString, label);
        QFETCH(QString, column);
        const design::SelectedItem item = design::parseSelectedItem(entry);
        QCOMPARE(item.aggregate, aggregate);
        QCOMPARE(design::isAggregateEntry(entry), aggregate);
        QCOMPARE(item.alias, alias);
        QCOMPARE(item.label, label);
        QCOMPARE(item.columnName, column);
        // The round trip is checked only for aggregate rows whose alias has no colon. Each of them
        // must format back to exactly the entry it was parsed from.
        if (aggregate && !alias.contains(u':'))
            QCOMPARE(design::formatAggregateItem(alias, label, column), entry);
    }

    void columnNameOfEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("column");
        QTest::newRow("plain") << QStringLiteral("SHOHIN") << QStringLiteral("SHOHIN");
        QTest::newRow("aggregate") << QStringLiteral("式2:合計<KINGAKU>") << QStringLiteral("KINGAKU");
        QTest::newRow("alias with <") << QStringLiteral("a<b:合計<C>") << QStringLiteral("C");
        QTest::newRow("plain column with brackets") << QStringLiteral("a<b>") << QStringLiteral("a<b>");
        QTest::newRow("aggregate of a column with brackets") << QStringLiteral("x:平均<a<b>>") << QStringLiteral("a<b>");
    }
    void columnNameOfEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, column);
        QCOMPARE(design::columnNameOfEntry(entry), column);
    }

    void aggregateFunctions()
    {
        // The labels are listed in table order, and index i of labels must match both
        // aggregateKinds().at(i) and functions.at(i). For example, index 1 is カウント, which maps to
        // COUNT.
        const QStringList labels = {QStringLiteral("合計"), QStringLiteral("カウント"), QStringLiteral("平均"),
                                    QStringLiteral("最大値"), QStringLiteral("最小値")};
        const QStringList functions = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                                       QStringLiteral("MAX"), QStringLiteral("MIN")};
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(design::aggregateKinds().at(i).label, labels.at(i));
            QCOMPARE(design::sqlFunctionForLabel(labels.at(i)), functions.at(i));
        }
        // A trailing blank makes the label unknown, so the lookup gives an empty string and does
        // not trim its input.
        QCOMPARE(design::sqlFunctionForLabel(QStringLiteral("合計 ")), QString());
    }

    void operatorTable()
    {
        // The table has exactly eight entries, and the enum values such as OpRange index it
        // directly, so an entry added in the middle would shift these checks.
        QCOMPARE(design::operatorEntries().size(), 8);
        QCOMPARE(design::operatorEntries().at(design::OpGreaterOrEqual), QStringLiteral("≧"));
        QCOMPARE(design::operatorEntries().at(design::OpRange), QStringLiteral("範囲"));
        QCOMPARE(design::operatorEntries().at(design::OpFuzzy), QStringLiteral("曖昧検索"));
    }
};

QTEST_GUILESS_MAIN(TestQueryDesign)
#include "test_query_design.moc"
