#include "support/connected_app.h"

#include "common/codec.h"
#include "db/catalog.h"
#include "db/query_cursor.h"

ConnectedApp::ConnectedApp(const Backend &backend)
{
    app.odbc.Odbc_Open();
    app.settings.connectionString = backend.connectionString;
    if (app.odbc.Odbc_Connect(app.settings.connectionString) != 0)
        qFatal("cannot connect to the %s test database", qPrintable(backend.name));
}

void ConnectedApp::exec(const QString &statement)
{
    QueryCursor cursor(app.odbc);
    const short rc = app.odbc.allocStatement() ? cursor.execute(statement) : short(QueryCursor::Error);
    if (rc != QueryCursor::Success && rc != QueryCursor::SuccessWithInfo)
        qFatal("%s: %s", qPrintable(statement), qPrintable(app.odbc.Odbc_ErrText()));
    app.odbc.closeCursor();
}

QString ConnectedApp::value(const QString &statement)
{
    QueryCursor cursor(app.odbc);
    const short rc = app.odbc.allocStatement() ? cursor.execute(statement) : short(QueryCursor::Error);
    if (rc != QueryCursor::Success && rc != QueryCursor::SuccessWithInfo)
        qFatal("%s: %s", qPrintable(statement), qPrintable(app.odbc.Odbc_ErrText()));
    QString text;
    const short fetched = cursor.fetch();
    if (fetched == QueryCursor::Success || fetched == QueryCursor::SuccessWithInfo)
        text = codec::fromOdbc(cursor.read(1).bytes);
    app.odbc.closeCursor();
    return text;
}

DetailSource sourceFor(OdbcSession &session, const QString &table, const QString &column)
{
    const TableListing listing = Table_List(session);
    for (const TableEntry &entry : listing.tables) {
        if (entry.name != table || (listing.hasOwners == 1 && entry.owner == QLatin1String("s2")))
            continue;
        const ColumnListing columns = Column_List(session, entry, listing.hasOwners);
        for (const ColumnEntry &c : columns.columns) {
            if (c.name == column)
                return {entry.name, columns.owner, columns.tableReference, c.name, c.typeCode};
        }
    }
    qFatal("no column %s in %s", qPrintable(column), qPrintable(table));
}

int entryIndex(const EntryList &entries, const QString &text)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].text == text)
            return i;
    }
    return -1;
}

void pickTableNamed(DesignerModel &designer, const QString &table)
{
    designer.Table_Refresh();
    for (int i = 0; i < designer.tables.size(); ++i) {
        if (designer.tables[i].name == table && designer.tables[i].owner != QLatin1String("s2")) {
            designer.pickTable(i);
            return;
        }
    }
    qFatal("no table %s", qPrintable(table));
}
