// A saved design made into a run, on a catalog held in memory.
#include "core/query_design.h"
#include "export/run_plan.h"
#include "support/memory_catalog.h"

#include <QTest>

namespace {

// 売上 (伝票番号 INTEGER, 商品名 VARCHAR, 日付 DATE).
MemoryCatalog salesCatalog()
{
    MemoryCatalog catalog;
    catalog.addTable({}, QStringLiteral("売上"),
                     {{QStringLiteral("伝票番号"), 4}, {QStringLiteral("商品名"), 12}, {QStringLiteral("日付"), 9}});
    return catalog;
}

// Each data row starts from its own copy of this design, with two columns, no conditions and no
// sort, and changes one thing.
QueryDesign salesDesign()
{
    QueryDesign design;
    design.tableName = QStringLiteral("売上");
    design.selectedItems = {QStringLiteral("伝票番号"), QStringLiteral("商品名")};
    return design;
}

using Kind = DroppedItem::Kind;

} // namespace

// These declarations let the two types be QTest columns and travel through QFETCH.
Q_DECLARE_METATYPE(PlanStatus)
Q_DECLARE_METATYPE(QueryDesign)

class TestRunPlan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What the table as it is now does to a saved design.
    void againstTheTable_data()
    {
        QTest::addColumn<QueryDesign>("design");
        QTest::addColumn<PlanStatus>("status");
        // Each entry is built in againstTheTable from a DroppedItem's kind and name, in the order
        // prepareRun reports them.
        QTest::addColumn<QStringList>("dropped"); // "kind name"
        QTest::addColumn<QString>("statement");

        QueryDesign plain = salesDesign();
        // The statement is compared character for character, so the two blanks before FROM are
        // part of what prepareRun must build.
        QTest::newRow("as saved") << plain << PlanStatus::Ready << QStringList() << "SELECT 伝票番号,商品名  FROM 売上";

        QueryDesign goneItem = salesDesign();
        goneItem.selectedItems << QStringLiteral("消えた列");
        // A missing output column is only dropped: the plan stays Ready and the statement is the
        // same as for the plain design.
        QTest::newRow("a gone output column narrows it") << goneItem << PlanStatus::Ready << QStringList{"item 消えた列"}
                                                        << "SELECT 伝票番号,商品名  FROM 売上";

        QueryDesign twice = salesDesign();
        twice.selectedItems << QStringLiteral("商品名");
        // Naming 商品名 a second time drops the second item, so the request still holds two items.
        QTest::newRow("a column serves one item") << twice << PlanStatus::Ready << QStringList{"item 商品名"}
                                                  << "SELECT 伝票番号,商品名  FROM 売上";

        QueryDesign goneSort = salesDesign();
        goneSort.sortKeys = {{QStringLiteral("消えた列"), 0}};
        // A missing sort key, condition or grouping column can't be dropped quietly. The plan is
        // DesignWidened, with an empty statement, and the dropped entry names the column.
        QTest::newRow("a gone sort key widens it") << goneSort << PlanStatus::DesignWidened << QStringList{"sort 消えた列"} << "";

        QueryDesign goneCondition = salesDesign();
        goneCondition.conditions = {{QStringLiteral("消えた列"), design::OpEqual, QStringLiteral("1"), {}, false}};
        QTest::newRow("a gone condition widens it") << goneCondition << PlanStatus::DesignWidened << QStringList{"condition 消えた列"} << "";

        QueryDesign goneGroup;
        goneGroup.tableName = QStringLiteral("売上");
        // The aggregate item makes 消えた列 a grouping column, so it is reported with the kind "group"
        // and not "item".
        goneGroup.selectedItems = {QStringLiteral("消えた列"), QStringLiteral("件数:カウント<伝票番号>")};
        QTest::newRow("a gone grouping column widens it") << goneGroup << PlanStatus::DesignWidened << QStringList{"group 消えた列"} << "";

        QueryDesign sixConditions = salesDesign();
        for (int i = 0; i < 6; ++i)
            sixConditions.conditions.append({QStringLiteral("伝票番号"), design::OpGreater, QString::number(i), {}, false});
        // All six conditions name a column that exists, yet one condition entry is expected, for
        // 伝票番号, with DesignWidened.
        QTest::newRow("more conditions than rows") << sixConditions << PlanStatus::DesignWidened << QStringList{"condition 伝票番号"} << "";

        QueryDesign otherTable = salesDesign();
        otherTable.tableName = QStringLiteral("仕入");
        // A table missing from the catalog gives TableMissing, with nothing dropped and no
        // statement.
        QTest::newRow("table gone") << otherTable << PlanStatus::TableMissing << QStringList() << "";

        QueryDesign joined = salesDesign();
        joined.conditions = {{QStringLiteral("伝票番号"), design::OpGreater, QStringLiteral("１"), {}, true},
                             {QStringLiteral("商品名"), design::OpEqual, QStringLiteral("’りんご’"), {}, false},
                             {QStringLiteral("日付"), design::OpRange, QStringLiteral("'2024-01-01'"), QStringLiteral("'2024-12-31'"), false}};
        // The full-width １ becomes 1, and ’りんご’ becomes 'りんご'. The last flag of a row picks the
        // word that joins it to the next row: true on row 1 gives OR, and false on row 2 gives
        // AND. OpRange turns its two values into BETWEEN … AND.
        QTest::newRow("values as meant, each row's connector") << joined << PlanStatus::Ready << QStringList()
            << "SELECT 伝票番号,商品名  FROM 売上 WHERE 伝票番号 > 1 OR 商品名 = 'りんご' AND 日付 BETWEEN '2024-01-01' AND '2024-12-31'";
    }
    void againstTheTable()
    {
        QFETCH(QueryDesign, design);
        QFETCH(PlanStatus, status);
        QFETCH(QStringList, dropped);
        QFETCH(QString, statement);
        MemoryCatalog catalog = salesCatalog();
        const RunPlan plan = prepareRun(design, catalog);
        QCOMPARE(plan.status, status);
        QStringList seen;
        for (const DroppedItem &d : plan.dropped) {
            // Any kind other than Item, GroupColumn and SortColumn is printed as "condition".
            const char *kind = d.kind == Kind::Item ? "item" : d.kind == Kind::GroupColumn ? "group" : d.kind == Kind::SortColumn ? "sort" : "condition";
            seen << QString::fromLatin1(kind) + u' ' + d.name;
        }
        QCOMPARE(seen, dropped);
        QCOMPARE(plan.request.statement, statement);
        // In a Ready plan, the dropped and duplicate items never reach the request, so two items
        // remain.
        if (status == PlanStatus::Ready)
            QCOMPARE(plan.request.items.size(), 2);
    }

    // The check's refusal names the box of the row it came from.
    void refusalNamesTheDesignersRow()
    {
        MemoryCatalog catalog = salesCatalog();
        QueryDesign design = salesDesign();
        design.conditions = {{QStringLiteral("商品名"), design::OpEqual, QStringLiteral("りんご"), {}, false}};
        RunSettings settings;
        // With default settings the unquoted text value points at txtKey10. When the condition
        // sits in designer row 3, it points at txtKey13, so the box name follows the row given in
        // conditionRows.
        QCOMPARE(prepareRun(design, catalog, settings).focus, QStringLiteral("txtKey10"));
        settings.conditionRows = {3};
        const RunPlan plan = prepareRun(design, catalog, settings);
        QCOMPARE(plan.status, PlanStatus::CheckRefused);
        QCOMPARE(plan.focus, QStringLiteral("txtKey13"));
        QCOMPARE(plan.message, QStringLiteral("テキストデータは’で括ってください"));
    }

    void rowLimitAndRequest()
    {
        MemoryCatalog catalog = salesCatalog();
        RunSettings settings;
        settings.rowLimitAsked = true;
        settings.rowLimitText = QStringLiteral("12x");
        // "12x" is not a whole number, so focus goes to the row-limit box.
        QCOMPARE(prepareRun(salesDesign(), catalog, settings).focus, QStringLiteral("txtMax"));
        settings.rowLimitText = QStringLiteral("250");
        settings.fileName = QStringLiteral("/tmp/out.csv");
        settings.writeHeader = false;
        const RunPlan plan = prepareRun(salesDesign(), catalog, settings);
        QCOMPARE(plan.status, PlanStatus::Ready);
        QCOMPARE(plan.request.rowLimit, 250);
        QCOMPARE(plan.request.fileName, QStringLiteral("/tmp/out.csv"));
        QVERIFY(!plan.request.writeHeader);
        // The statement keeps no limit of its own: the driver is told.
        QVERIFY(!plan.request.statement.contains(QStringLiteral("LIMIT")));
    }

    // A design without a table asks the catalog nothing; the checks speak.
    void noTable()
    {
        MemoryCatalog catalog = salesCatalog();
        const RunPlan plan = prepareRun(QueryDesign(), catalog);
        QCOMPARE(plan.status, PlanStatus::CheckRefused);
        QCOMPARE(plan.focus, QStringLiteral("lstSelected"));
        // The catalog records what it was asked, so this shows that the table list was never
        // fetched.
        QVERIFY(!catalog.asked.contains(QStringLiteral("tables")));
    }
};

QTEST_GUILESS_MAIN(TestRunPlan)
#include "test_run_plan.moc"
