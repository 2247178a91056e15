/*
 * Checks DesignerModel, the designer's form state: table list, column lists, condition rows with
 * their And/Or frames, sort rows and the row-limit option. Fixture runs it on a live SQLite
 * backend through ConnectedApp. MemoryFixture runs it on a MemoryCatalog holding t_types' columns
 * and type codes, so the form rules need no data source. Tests call the model's event methods and
 * inspect its public fields. captureDesign stores the form into app.design and the settings, and
 * applyDesign fills a fresh model from them. buildStatement over statementDesignOf then shows the
 * SQL is unchanged after a condition-file round trip.
 */
#include "condfile/condition_file.h"
#include "db/db_error.h"
#include "db/identifiers.h"
#include "designer/design_capture.h"
#include "designer/designer_model.h"
#include "designer/run_design.h"
#include "sql/statement_builder.h"
#include "support/connected_app.h"
#include "support/memory_catalog.h"
#include "support/scripted_prompts.h"

#include <QTest>

namespace {

// Reduces entries to their visible texts so whole lists compare as one QStringList.
QStringList texts(const EntryList &entries)
{
    QStringList out;
    for (const ListEntry &e : entries)
        out << e.text;
    return out;
}

// The designer on the SQLite test database with t_types picked.
struct Fixture {
    ConnectedApp db;
    DesignerModel d{db.app, db.catalog};
    explicit Fixture(const Backend &backend) : db(backend) { pickTableNamed(d, QStringLiteral("t_types")); }
    // Index of a named column in that row's column combo, where entry 0 is "（なし）", so the first
    // column is 1; entryIndex gives -1 for a missing name.
    int column(int row, const char *name) const { return entryIndex(d.conditions[row].cmbSitem.entries, QString::fromLatin1(name)); }
};

// t_types as the SQLite driver lists it (its columns and type codes), held in
// memory: the designer's own rules need no data source.
QList<ColumnEntry> typesColumns()
{
    // names and codes are paired by index and must stay the same length, since the loop bounds
    // both by names.
    const char *const names[] = {"c_char", "c_numeric", "c_decimal", "c_integer", "c_smallint", "c_float", "c_real", "c_double",
                                 "c_date", "c_time", "c_timestamp", "c_varchar", "c_text", "c_binary", "c_bool"};
    const qint16 codes[] = {12, 8, 12, 4, 5, 8, 8, 8, 9, 10, 11, 12, -1, -2, -7};
    QList<ColumnEntry> columns;
    for (size_t i = 0; i < std::size(names); ++i)
        columns.append({QString::fromLatin1(names[i]), codes[i]});
    return columns;
}

// The designer on a catalog in memory with t_types picked.
struct MemoryFixture {
    ScriptedPrompts prompts;
    AppState app{prompts};
    MemoryCatalog catalog;
    DesignerModel d{app, catalog};
    MemoryFixture()
    {
        // "other" is added first, so t_types is table index 1, the one pickTable(1) chooses.
        catalog.addTable({}, QStringLiteral("other"), {{QStringLiteral("x"), 4}});
        catalog.addTable({}, QStringLiteral("t_types"), typesColumns());
        d.refreshTables();
        d.pickTable(1);
    }
    int column(int row, const char *name) const { return entryIndex(d.conditions[row].cmbSitem.entries, QString::fromLatin1(name)); }
};

} // namespace

class TestDesignerModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refreshLeavesEveryRowDisabled()
    {
        REQUIRE_BACKEND("sqlite");
        ConnectedApp db(*backend);
        // The CSV name shows up in txtName after refresh, and the key typed in row 2 survives it.
        db.app.settings.csvFileName = QStringLiteral("/tmp/out.csv");
        DesignerModel d(db.app, db.catalog);
        d.conditions[2].txtKey1 = QStringLiteral("'kept'");
        d.refreshTables();
        QCOMPARE(d.txtName, QStringLiteral("/tmp/out.csv"));
        QVERIFY(!d.tables.isEmpty());
        QCOMPARE(d.cmbTableIndex, -1);
        for (int i = 0; i < DesignerModel::kConditionRows; ++i) {
            const ConditionRowState &r = d.conditions[i];
            QVERIFY(!r.cmbPtn.enabled && !r.txtKey1Enabled && !r.txtKey2Enabled && !r.detail1Enabled && !r.detail2Enabled);
            QCOMPARE(r.cmbPtn.currentIndex, 0);
            QVERIFY(r.lblType.isEmpty());
            // Only the frames of rows 0 to 3 are checked.
            if (i < 4)
                QVERIFY(!r.frameEnabled);
        }
        for (const SortRowState &r : d.sorts)
            QVERIFY(!r.cmbKptn.enabled && r.cmbKptn.currentIndex == 0);
        QVERIFY(!d.txtMaxEnabled);
        QCOMPARE(d.conditions[2].txtKey1, QStringLiteral("'kept'"));
    }

    // The tables as the catalog lists them, owners kept; a failure the
    // listing goes on from is told, and the tables so far stay.
    void refreshListsTheCatalogsTables()
    {
        ScriptedPrompts prompts;
        AppState app{prompts};
        MemoryCatalog catalog;
        // A catalog with owners whose owner step fails once. The listing goes on, so both tables
        // arrive and one prompt message is added: the step's fixed text, a carriage return, then
        // odbcErrorText of the failure.
        catalog.hasOwners = 1;
        catalog.addTable(QStringLiteral("s1"), QStringLiteral("sales"), {});
        catalog.addTable(QStringLiteral("s2"), QStringLiteral("sales"), {});
        DbError error;
        error.operation = QStringLiteral("SQLGetData");
        error.returnCode = -1;
        error.records = {{QStringLiteral("HY000"), 7, QStringLiteral("owner unreadable")}};
        catalog.tableFailures = {{CatalogStep::Owner, error}};
        DesignerModel d(app, catalog);
        d.refreshTables();
        QCOMPARE(catalog.asked, QStringList({"tables"}));
        QCOMPARE(d.tables.size(), 2);
        QCOMPARE(d.tables[1].owner, QStringLiteral("s2"));
        QCOMPARE(d.hasOwners, qint16(1));
        QCOMPARE(d.cmbTableIndex, -1);
        QCOMPARE(prompts.messages, QStringList({QStringLiteral("SQL INFO(OWNER) Get Error\r") + odbcErrorText(error)}));
    }

    // A pick asks for that table's columns, and names the table the way the
    // statement will: with its owner where the listing has owners.
    void pickAsksForTheColumns_data()
    {
        QTest::addColumn<qint16>("owners");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("reference");
        // asked is the request MemoryCatalog records: owner, raw name and owner flag joined by
        // "|". The raw name keeps its trailing spaces while tableName and the reference are
        // trimmed; the owner is dropped from both the request and the reference when the listing
        // has no owners.
        QTest::newRow("owners") << qint16(1) << "columns s1|sales  |1" << "s1.sales";
        QTest::newRow("no owners") << qint16(0) << "columns |sales  |0" << "sales";
    }
    void pickAsksForTheColumns()
    {
        QFETCH(qint16, owners);
        QFETCH(QString, asked);
        QFETCH(QString, reference);
        ScriptedPrompts prompts;
        AppState app{prompts};
        MemoryCatalog catalog;
        catalog.hasOwners = owners;
        catalog.addTable(QStringLiteral("s1"), QStringLiteral("sales  "), {{QStringLiteral("id"), 4}, {QStringLiteral("item"), 12}});
        DesignerModel d(app, catalog);
        d.refreshTables();
        // With a single table, index 1 and -1 name no entry, so the catalog records no further
        // request.
        d.pickTable(1); // no such entry: nothing is asked
        d.pickTable(-1);
        QCOMPARE(catalog.asked, QStringList({"tables"}));
        d.pickTable(0);
        QCOMPARE(catalog.asked, QStringList({"tables", asked}));
        QCOMPARE(d.cmbTableIndex, 0);
        QCOMPARE(d.tableReference, reference);
        QCOMPARE(d.lblOwner, owners == 1 ? QStringLiteral("s1") : QString());
        QCOMPARE(d.tableOwner, d.lblOwner);
        QCOMPARE(d.tableName, QStringLiteral("sales"));
        QCOMPARE(texts(d.lstSel), QStringList({"id", "item"}));
        QCOMPARE(d.lstSel[1].typeCode, qint16(12));
        QVERIFY(d.lstSelected.isEmpty());
        for (const ConditionRowState &row : d.conditions) {
            // Every condition combo gets "（なし）" followed by the table's columns, and each row and
            // sort row resets to entry 0.
            QCOMPARE(texts(row.cmbSitem.entries), QStringList({"（なし）", "id", "item"}));
            QCOMPARE(row.cmbSitem.currentIndex, 0);
        }
        for (const SortRowState &row : d.sorts)
            QCOMPARE(row.cmbKitem.currentIndex, 0);
        QVERIFY(prompts.messages.isEmpty());
    }

    void rowReactions()
    {
        MemoryFixture f;
        DesignerModel &d = f.d;
        QCOMPARE(d.lstSel.size(), 15);
        QCOMPARE(d.conditions[0].cmbSitem.entries.first().text, QStringLiteral("（なし）"));

        // Range: both boxes and both buttons follow the column.
        d.selectConditionColumn(0, f.column(0, "c_integer"));
        // Operator 6 enables the second key box and its detail button.
        d.selectOperator(0, 6);
        QVERIFY(d.conditions[0].txtKey2Enabled && d.conditions[0].detail2Enabled);
        QCOMPARE(d.conditions[0].lblType, QStringLiteral("数値(LONG)型"));
        // Choosing "（なし）" disables both boxes. Picking the column again re-enables the second box
        // because the operator is kept.
        d.selectConditionColumn(0, 0);
        QVERIFY(!d.conditions[0].txtKey1Enabled && !d.conditions[0].txtKey2Enabled);
        QVERIFY(!d.conditions[0].detail1Enabled && !d.conditions[0].detail2Enabled);
        d.selectConditionColumn(0, f.column(0, "c_integer"));
        QVERIFY(d.conditions[0].txtKey2Enabled && d.conditions[0].detail2Enabled);

        // And/Or frames follow events: a row with a column enables the frame above.
        d.selectConditionColumn(1, f.column(1, "c_varchar"));
        d.selectConditionColumn(2, f.column(2, "c_date"));
        QVERIFY(d.conditions[0].frameEnabled && d.conditions[1].frameEnabled);
        // Frames follow the latest event rather than all rows: clearing row 1 turns off its own
        // frame even though row 2 still holds a column, and the Delete key leaves the combo at -1,
        // not 0.
        d.selectConditionColumn(1, -1); // Delete key
        QVERIFY(!d.conditions[1].frameEnabled);
        QVERIFY(d.conditions[0].frameEnabled);
        QCOMPARE(d.conditions[1].cmbSitem.currentIndex, -1);

        // A code without a label leaves the label as it was; long text is text.
        d.selectConditionColumn(2, f.column(2, "c_binary"));
        QCOMPARE(d.conditions[2].lblType, QStringLiteral("日付型"));
        d.selectConditionColumn(2, f.column(2, "c_text"));
        QCOMPARE(d.conditions[2].lblType, QStringLiteral("テキスト(VCHAR)型"));

        // Sort rows, and the Delete key.
        d.selectSortColumn(3, 2);
        QVERIFY(d.sorts[3].cmbKptn.enabled);
        d.selectSortOrder(3, 1);
        d.selectSortColumn(3, -1);
        QVERIFY(!d.sorts[3].cmbKptn.enabled);
        QCOMPARE(d.sorts[3].cmbKptn.currentIndex, 1);

        // Another table keeps typed values and operators.
        d.conditions[0].txtKey1 = QStringLiteral("5");
        // Picking the same table again resets the column choices, so the key box is disabled, but
        // the operator and the typed value stay.
        d.pickTable(d.cmbTableIndex);
        QCOMPARE(d.conditions[0].cmbPtn.currentIndex, 6);
        QCOMPARE(d.conditions[0].txtKey1, QStringLiteral("5"));
        QVERIFY(!d.conditions[0].txtKey1Enabled);
    }

    void movesAndReorder()
    {
        MemoryFixture f;
        DesignerModel &d = f.d;
        d.lblMsg = QStringLiteral("old");
        d.lstSel[1].selected = true;
        d.lstSel[3].selected = true;
        // Selected entries move in list order with their type codes, and lblMsg is cleared.
        d.moveSelected();
        QCOMPARE(texts(d.lstSelected), QStringList({"c_numeric", "c_integer"}));
        QVERIFY(d.lblMsg.isEmpty());
        QCOMPARE(d.lstSelected[1].typeCode, qint16(4));
        d.moveAll();
        QVERIFY(d.lstSel.isEmpty());
        QCOMPARE(d.lstSelected.size(), 15);
        // The first selected entry is given an aggregate form to show returnAll turning it back
        // into its column.
        d.lstSelected[0].text = QStringLiteral("式1:合計<c_numeric>");

        // Reorder: several selected is refused, the first cannot go up.
        d.lstSelected[0].selected = true;
        d.lstSelected[1].selected = true;
        // Two selected entries give one refusal message. With one selected, moveUp on the first
        // does nothing, and moveDown moves it and makes index 1 current.
        d.moveUp();
        QCOMPARE(f.prompts.messages, QStringList({"複数選択の場合は位置の入れ替えはできません"}));
        d.lstSelected[1].selected = false;
        d.moveUp();
        QCOMPARE(d.lstSelected[0].text, QStringLiteral("式1:合計<c_numeric>"));
        d.moveDown();
        QCOMPARE(d.lstSelected[1].text, QStringLiteral("式1:合計<c_numeric>"));
        QCOMPARE(d.lstSelectedCurrent, 1);
        QCOMPARE(f.prompts.messages.size(), 1);

        d.returnAll();
        QVERIFY(d.lstSelected.isEmpty());
        // returnAll follows lstSelected's order: c_integer had been moved above the aggregate, so
        // it comes back at 0 and c_numeric at 1.
        QCOMPARE(d.lstSel.at(1).text, QStringLiteral("c_numeric")); // the aggregate comes back as its column
        QCOMPARE(d.lstSel.at(0).text, QStringLiteral("c_integer"));
    }

    void enterTargets_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("target");
        QTest::newRow("txtName") << "txtName" << "cmbTable";
        QTest::newRow("cmbTable") << "cmbTable" << "lstSel";
        QTest::newRow("lstSel") << "lstSel" << "lstSelected";
        QTest::newRow("lstSelected") << "lstSelected" << "cmbSitem0";
        QTest::newRow("row with column") << "cmbSitem0" << "cmbPtn0";
        QTest::newRow("row without column") << "cmbSitem1" << "cmbSitem2";
        QTest::newRow("last row without column") << "cmbSitem4" << "cmbKitem0";
        QTest::newRow("operator") << "cmbPtn0" << "txtKey10";
        QTest::newRow("range first box") << "txtKey10" << "txtKey20";
        QTest::newRow("second box to frame") << "txtKey20" << "optAnd0";
        QTest::newRow("first box, frame off") << "txtKey12" << "txtKey12";
        QTest::newRow("frame enabled by the row below") << "txtKey11" << "optAnd1";
        QTest::newRow("row 4 first box") << "txtKey14" << "txtKey14";
        QTest::newRow("sort with column") << "cmbKitem0" << "cmbKptn0";
        QTest::newRow("sort without") << "cmbKitem1" << "cmbKitem2";
        QTest::newRow("last sort without") << "cmbKitem7" << "cmdSql";
        QTest::newRow("txtMax") << "txtMax" << "cmdExe";
    }
    void enterTargets()
    {
        QFETCH(QString, control);
        QFETCH(QString, target);
        MemoryFixture f;
        // Setup: row 0 holds a column with operator 6, row 1 is set and cleared, row 2 is set, and
        // sort 0 holds a column. Rows whose Enter has no target return their own control name, as
        // txtKey12 and txtKey14 do.
        f.d.selectConditionColumn(0, 1);
        f.d.selectOperator(0, 6);
        f.d.selectConditionColumn(1, 1); // enables the frame of row 0
        f.d.selectConditionColumn(1, 0);
        f.d.selectConditionColumn(2, 1); // enables the frame of row 1 again
        f.d.selectSortColumn(0, 1);
        QCOMPARE(f.d.enterTarget(control), target);
    }

    // Rows in use with gaps between them: after saving to a condition file and
    // loading it back, the design builds the same statement byte for byte.
    void savedDesignKeepsItsStatement_data()
    {
        // Row i of used decides whether condition row i holds a column; joins sets the connector
        // of rows 0 to 3 when it has a letter there.
        QTest::addColumn<QString>("used");  // one character per row: x used
        QTest::addColumn<QString>("joins"); // the connector of rows 0 to 3: a And, o Or
        QTest::newRow("range Or, empty And, fuzzy") << "xx.x." << "oa..";
        QTest::newRow("gap below Or") << "x.x.." << "oa..";
        QTest::newRow("gap below And") << "x.x.." << "ao..";
        QTest::newRow("two gaps") << "x..x." << "aao.";
        QTest::newRow("leading gap") << ".x.xx" << "oaoa";
        QTest::newRow("no gap") << "xxxxx" << "oaoa";
        QTest::newRow("last row only below gaps") << "x...x" << "ooaa";
    }
    void savedDesignKeepsItsStatement()
    {
        QFETCH(QString, used);
        QFETCH(QString, joins);
        REQUIRE_BACKEND("sqlite");
        Fixture f(*backend);
        DesignerModel &d = f.d;
        d.moveAll();
        for (int row = 0; row < DesignerModel::kConditionRows; ++row) {
            if (row < joins.size())
                d.selectJoin(row, joins[row] == u'a');
            if (used[row] != u'x')
                continue;
            // Odd rows use a text column with the fuzzy operator and even rows an integer column
            // with a range, so both key shapes are saved.
            const bool fuzzy = row % 2 == 1;
            d.selectConditionColumn(row, f.column(row, fuzzy ? "c_varchar" : "c_integer"));
            d.selectOperator(row, fuzzy ? design::OpFuzzy : design::OpRange);
            d.conditions[row].txtKey1 = fuzzy ? QStringLiteral("'A%'") : QString::number(row);
            d.conditions[row].txtKey2 = QString::number(row + 5);
        }
        // One fixed date is used for both builds, so any date-dependent text cannot differ between
        // them.
        const QDate today(2024, 5, 1);
        const QString before = buildStatement(statementDesignOf(d), IdentifierRules(), today);
        captureDesign(d);
        // The design goes to bytes and back through readConditionBytes (0 on success) into a fresh
        // model. refreshTables runs first because applyDesign works from the listed tables.
        const QByteArray file = conditionFileBytes(f.db.app.design, f.db.app.settings);

        QueryDesign loaded;
        QCOMPARE(readConditionBytes(file, loaded, f.db.app.settings), qint16(0));
        f.db.app.design = loaded;
        DesignerModel fresh(f.db.app, f.db.catalog);
        fresh.refreshTables();
        applyDesign(fresh);
        QCOMPARE(buildStatement(statementDesignOf(fresh), IdentifierRules(), today), before);
    }

    void captureAndApply()
    {
        REQUIRE_BACKEND("sqlite");
        Fixture f(*backend);
        DesignerModel &d = f.d;
        d.moveAll();
        d.lstSelected[2].text = QStringLiteral("式1:合計<c_decimal>");
        // An alias holding "<" must not be split at that character when the design is read back.
        d.lstSelected[3].text = QStringLiteral("a<b:合計<c_integer>"); // an alias from a file may hold "<"
        d.selectConditionColumn(1, f.column(1, "c_varchar"));
        d.selectOperator(1, 7);
        d.conditions[1].txtKey1 = QStringLiteral("'a*'");
        d.selectJoin(1, false);
        d.selectJoin(2, false); // the connector the statement puts before row 3
        d.selectConditionColumn(3, f.column(3, "c_date"));
        d.selectOperator(3, 6);
        d.conditions[3].txtKey1 = QStringLiteral("'%%TODAY-7D%%'");
        d.conditions[3].txtKey2 = QStringLiteral("'%%TODAY%%'");
        d.selectSortColumn(5, 4);
        d.selectSortOrder(5, 1);
        d.chkSql = false;
        // The limit text "500\n" is captured as 500 in maxRecords and shown again as "500".
        d.selectRowLimit(true);
        d.txtMax = QStringLiteral("500\n");
        captureDesign(d);

        const QueryDesign &design = f.db.app.design;
        QCOMPARE(design.tableName, QStringLiteral("t_types"));
        // Only rows 1 and 3 hold columns, so two conditions are stored, and row 1's Or join
        // becomes conditions[0].joinOr; applied again they fill rows 0 and 1.
        QCOMPARE(design.conditions.size(), 2);
        QCOMPARE(design.conditions[0].joinOr, true);
        QCOMPARE(design.sortKeys.size(), 1);
        QCOMPARE(f.db.app.settings.maxRecords, 500);
        QCOMPARE(f.db.app.settings.showStatement, false);

        DesignerModel fresh(f.db.app, f.db.catalog);
        fresh.refreshTables();
        applyDesign(fresh);
        QCOMPARE(fresh.lstSelected.size(), 15);
        QCOMPARE(fresh.lstSelected[3].text, QStringLiteral("a<b:合計<c_integer>"));
        QCOMPARE(fresh.lstSelected[2].text, QStringLiteral("式1:合計<c_decimal>"));
        QCOMPARE(fresh.lstSelected[2].typeCode, d.lstSelected[2].typeCode);
        // c_decimal stays out of lstSel because its aggregate is among the selected entries.
        QCOMPARE(entryIndex(fresh.lstSel, QStringLiteral("c_decimal")), -1);
        QCOMPARE(fresh.conditions[0].cmbSitem.currentText(), QStringLiteral("c_varchar"));
        QCOMPARE(fresh.conditions[0].cmbPtn.currentIndex, 7);
        QVERIFY(!fresh.conditions[0].optAnd);
        QCOMPARE(fresh.conditions[1].cmbSitem.currentText(), QStringLiteral("c_date"));
        QVERIFY(fresh.conditions[1].txtKey2Enabled);
        QCOMPARE(fresh.conditions[1].txtKey2, QStringLiteral("'%%TODAY%%'"));
        QCOMPARE(fresh.sorts[0].cmbKptn.currentIndex, 1);
        QVERIFY(fresh.optMaxDo && fresh.txtMaxEnabled);
        QCOMPARE(fresh.txtMax, QStringLiteral("500"));
        QCOMPARE(fresh.chkSql, false);

        // A design whose table is gone changes nothing, not even the options.
        f.db.app.design.tableName = QStringLiteral("no_such_table");
        f.db.app.settings.maxRecords = 0;
        applyDesign(fresh);
        QVERIFY(fresh.optMaxDo);
        QCOMPARE(fresh.lstSelected.size(), 15);
    }
};

QTEST_GUILESS_MAIN(TestDesignerModel)
#include "test_designer_model.moc"
