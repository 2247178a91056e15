#pragma once

#include "db/catalog.h"

class OdbcSession;

// The catalog of the session's connection, read through the driver's catalog
// functions (SQLTables, SQLColumns) and SQLGetInfo. Each listing runs on a
// cursor of its own; values are read whole, however long.
class OdbcCatalog : public Catalog {
public:
    explicit OdbcCatalog(OdbcSession &session) : m_session(session) {}

    TableListing listTables() override;
    ColumnListing listColumns(const TableEntry &table, qint16 hasOwners) override;
    DistinctValueListing listValues(const QString &statement) override;

    // Asks the driver (SQL_IDENTIFIER_QUOTE_CHAR, SQL_IDENTIFIER_CASE, SQL_KEYWORDS).
    IdentifierRules identifierRules() override;
    bool stringsKeepBackslashes() override;
    bool keepsDatesAsIsoText() override;

private:
    OdbcSession &m_session;
};
