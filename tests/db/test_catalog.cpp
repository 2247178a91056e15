/*
 * Runs the catalog against live databases. Each _data slot calls addBackendRows to add one row per
 * backend, and ConnectedApp opens a connection to that backend for the row. The tests list tables,
 * take the columns of a picked table, read the driver's type codes and labels, and check the
 * identifier quoting rules of the open connection. The helpers below look up an entry by name and
 * owner, and give the owner each backend reports for its fixture tables.
 */
#include "core/settings.h"
#include "db/catalog.h"
#include "db/identifiers.h"
#include "db/odbc_session.h"
#include "db/type_codes.h"
#include "support/backends.h"
#include "support/connected_app.h"
#include "support/scripted_prompts.h"

#include <QTest>

namespace {

// Keeps the columns in listing order, so the comparisons check order as well as membership.
QStringList names(const QList<ColumnEntry> &columns)
{
    QStringList out;
    for (const ColumnEntry &c : columns)
        out << c.name;
    return out;
}

// Returns a pointer into listing.tables, valid only while the listing lives, or nullptr when no
// entry matches both the name and the owner exactly.
const TableEntry *find(const TableListing &listing, const QString &name, const QString &owner)
{
    for (const TableEntry &t : listing.tables) {
        if (t.name == name && t.owner == owner)
            return &t;
    }
    return nullptr;
}

// On postgresql the fixture tables sit in the "public" schema; the other backends report an empty
// owner.
QString ownerOf(const Backend &backend)
{
    return backend.name == QLatin1String("postgresql") ? QStringLiteral("public") : QString();
}

} // namespace

class TestCatalog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tablesAndViews_data() { addBackendRows(); }
    void tablesAndViews()
    {
        QFETCH(Backend, backend);
        ConnectedApp db(backend);
        const TableListing listing = db.catalog.listTables();
        const QString owner = ownerOf(backend);
        // Every backend in these rows reports owners, and that flag is passed on to listColumns.
        QCOMPARE(listing.hasOwners, qint16(1));
        QVERIFY(find(listing, QStringLiteral("t_types"), owner));
        QVERIFY(find(listing, QStringLiteral("v_types"), owner));
        QVERIFY(find(listing, QStringLiteral("売上"), owner));
        if (backend.name == QLatin1String("postgresql")) {
            // On postgresql the s2 schema has its own 売上 and a table found nowhere else, and both
            // must be listed with owner s2.
            QVERIFY(find(listing, QStringLiteral("売上"), QStringLiteral("s2")));
            QVERIFY(find(listing, QStringLiteral("only_s2"), QStringLiteral("s2")));
        }
        // Only this database's tables: no system views, no other database's tables.
        for (const TableEntry &t : listing.tables) {
            QVERIFY2(t.name != QLatin1String("other_only"), "a table of another database was listed");
            QVERIFY2(t.owner != QLatin1String("information_schema") && t.owner != QLatin1String("pg_catalog"), qPrintable(t.owner));
        }
        // t_types must be listed exactly once, with no duplicate entry for the same table.
        const auto count = std::count_if(listing.tables.cbegin(), listing.tables.cend(),
                                         [](const TableEntry &t) { return t.name == QLatin1String("t_types"); });
        QCOMPARE(count, 1);
        QVERIFY(listing.failures.isEmpty());
    }

    void columnsOfThePickedTableOnly_data() { addBackendRows(); }
    void columnsOfThePickedTableOnly()
    {
        QFETCH(Backend, backend);
        ConnectedApp db(backend);
        const TableListing listing = db.catalog.listTables();
        const TableEntry *types = find(listing, QStringLiteral("t_types"), ownerOf(backend));
        QVERIFY(types);
        // Only t_types's columns may come back, in declared order, even though 売上 exists under two
        // owners on postgresql.
        const ColumnListing columns = db.catalog.listColumns(*types, listing.hasOwners);
        QCOMPARE(names(columns.columns),
                 QStringList({"c_char", "c_numeric", "c_decimal", "c_integer", "c_smallint", "c_float", "c_real", "c_double",
                              "c_date", "c_time", "c_timestamp", "c_varchar", "c_text", "c_binary", "c_bool"}));
        QCOMPARE(columns.owner, ownerOf(backend));
        // On postgresql the reference is qualified with the owner, as in "public.t_types";
        // elsewhere it is the bare name.
        QCOMPARE(columns.tableReference, backend.name == QLatin1String("postgresql") ? QStringLiteral("public.t_types") : QStringLiteral("t_types"));

        const TableEntry *sales = find(listing, QStringLiteral("売上"), ownerOf(backend));
        QVERIFY(sales);
        QCOMPARE(names(db.catalog.listColumns(*sales, listing.hasOwners).columns),
                 QStringList({"伝票番号", "商品名", "数量", "金額", "日付", "備考"}));
    }

    void tablesOutsideTheSearchPath()
    {
        REQUIRE_BACKEND("postgresql");
        const auto pg = backend;
        ConnectedApp db(*pg);
        const TableListing listing = db.catalog.listTables();
        // The s2 table is reached through its owner, and its reference comes back as "s2.only_s2".
        const ColumnListing only = db.catalog.listColumns(*find(listing, QStringLiteral("only_s2"), QStringLiteral("s2")), 1);
        QCOMPARE(names(only.columns), QStringList({"id", "note"}));
        QCOMPARE(only.tableReference, QStringLiteral("s2.only_s2"));
        QCOMPARE(names(db.catalog.listColumns(*find(listing, QStringLiteral("売上"), QStringLiteral("s2")), 1).columns),
                 QStringList({"s2_col"}));
    }

    // What each driver reports for the declared types, as measured; the
    // labels follow from the codes.
    void typeCodes_data() { addBackendRows(); }
    void typeCodes()
    {
        QFETCH(Backend, backend);
        // The codes are per column in t_types's order and differ by driver. For example, the first
        // column, c_char, reports 12 on sqlite, 1 on postgresql and -8 on mariadb.
        const QHash<QString, QString> expected = {
            {QStringLiteral("sqlite"), QStringLiteral("12 8 12 4 5 8 8 8 9 10 11 12 -1 -2 -7")},
            {QStringLiteral("postgresql"), QStringLiteral("1 2 2 4 5 6 7 6 9 10 11 12 -1 -4 12")},
            {QStringLiteral("mariadb"), QStringLiteral("-8 3 3 4 5 7 8 8 9 10 11 -9 -10 -4 -6")},
        };
        ConnectedApp db(backend);
        const TableListing listing = db.catalog.listTables();
        const ColumnListing columns = db.catalog.listColumns(*find(listing, QStringLiteral("t_types"), ownerOf(backend)), listing.hasOwners);
        QStringList codes;
        for (const ColumnEntry &c : columns.columns)
            codes << QString::number(c.typeCode);
        QCOMPARE(codes.join(u' '), expected.value(backend.name));
        // MariaDB's wide CHAR and VARCHAR are plain text columns to the designer.
        QCOMPARE(type_codes::label(columns.columns.at(0).typeCode), backend.name == QLatin1String("sqlite") ? QStringLiteral("テキスト(VCHAR)型") : QStringLiteral("テキスト(CHAR)型"));
        QCOMPARE(type_codes::label(columns.columns.at(11).typeCode), QStringLiteral("テキスト(VCHAR)型"));
        QCOMPARE(type_codes::label(columns.columns.at(12).typeCode), QStringLiteral("テキスト(VCHAR)型")); // long text
        // The binary column has no label, so the designer gets an empty string for it.
        QCOMPARE(type_codes::label(columns.columns.at(13).typeCode), QString()); // binary
    }

    // The quote and the reserved words as each driver gives them: only
    // MariaDB adds words of its own to the ODBC ones (LIMIT among them).
    void identifierRulesOfTheDriver_data() { addBackendRows(); }
    void identifierRulesOfTheDriver()
    {
        QFETCH(Backend, backend);
        const bool maria = backend.name == QLatin1String("mariadb");
        const QString quote = maria ? QStringLiteral("`") : QStringLiteral("\"");
        ConnectedApp db(backend);
        // The rules are read from the open ODBC connection, so the quote character and the
        // keywords come from the driver.
        const IdentifierRules rules = IdentifierRules::of(db.app.odbc);
        // A reserved name is wrapped in the driver's quote, a backtick on mariadb and a double
        // quote elsewhere, while an ordinary name stays bare.
        QCOMPARE(rules.quoted(QStringLiteral("user")), quote + QStringLiteral("user") + quote);
        QCOMPARE(rules.quoted(QStringLiteral("c_text")), QStringLiteral("c_text"));
        QCOMPARE(rules.isKeyword(QStringLiteral("limit")), maria);
        // LIMIT is quoted only where the driver counts it as a keyword.
        QCOMPARE(rules.quoted(QStringLiteral("limit")), maria ? quote + QStringLiteral("limit") + quote : QStringLiteral("limit"));
    }
};

QTEST_GUILESS_MAIN(TestCatalog)
#include "test_catalog.moc"
