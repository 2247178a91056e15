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
        QTest::newRow("sum") << QStringLiteral("式1:合計<PRICE>") << true << QStringLiteral("式1") << QStringLiteral("合計") << QStringLiteral("PRICE");
        QTest::newRow("column with colon-free brackets") << QStringLiteral("a:最大値<x<y>") << true << QStringLiteral("a") << QStringLiteral("最大値") << QStringLiteral("x<y");
        QTest::newRow("alias holds a colon") << QStringLiteral("a:b:平均<C>") << true << QStringLiteral("a") << QStringLiteral("b:平均") << QStringLiteral("C");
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
        if (aggregate && !alias.contains(u':'))
            QCOMPARE(design::formatAggregateItem(alias, label, column), entry);
    }

    void columnNameOfEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("column");
        QTest::newRow("plain") << QStringLiteral("SHOHIN") << QStringLiteral("SHOHIN");
        QTest::newRow("aggregate") << QStringLiteral("式2:合計<KINGAKU>") << QStringLiteral("KINGAKU");
        // The apply takes the column after the first "<": an alias holding "<" loses its column.
        QTest::newRow("alias with <") << QStringLiteral("a<b:合計<C>") << QStringLiteral("b:合計<C");
    }
    void columnNameOfEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, column);
        QCOMPARE(design::columnNameOfEntry(entry), column);
    }

    void aggregateFunctions()
    {
        const QStringList labels = {QStringLiteral("合計"), QStringLiteral("カウント"), QStringLiteral("平均"),
                                    QStringLiteral("最大値"), QStringLiteral("最小値")};
        const QStringList functions = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                                       QStringLiteral("MAX"), QStringLiteral("MIN")};
        for (int i = 0; i < labels.size(); ++i) {
            QCOMPARE(design::aggregateKinds().at(i).label, labels.at(i));
            QCOMPARE(design::sqlFunctionForLabel(labels.at(i)), functions.at(i));
        }
        QCOMPARE(design::sqlFunctionForLabel(QStringLiteral("合計 ")), QString());
    }

    void operatorTable()
    {
        QCOMPARE(design::operatorEntries().size(), 8);
        QCOMPARE(design::operatorEntries().at(design::OpGreaterOrEqual), QStringLiteral("≧"));
        QCOMPARE(design::operatorEntries().at(design::OpRange), QStringLiteral("範囲"));
        QCOMPARE(design::operatorEntries().at(design::OpFuzzy), QStringLiteral("曖昧検索"));
    }
};

QTEST_GUILESS_MAIN(TestQueryDesign)
#include "test_query_design.moc"
