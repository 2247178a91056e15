#pragma once

#include "db/db_error.h"

#include <QList>
#include <QString>

class OdbcSession;

struct TableEntry {
    QString name;  // as the driver returns it
    QString owner; // empty when the driver gives none
};

struct ColumnEntry {
    QString name;
    qint16 typeCode = 0; // the driver's DATA_TYPE as the program keeps it; see type_codes
};

// The step of a catalog or value listing that failed. What the user is
// told, and whether the program goes on, is decided by the caller.
enum class CatalogStep {
    TableStatement,   // the table listing's statement handle
    Tables,           // SQLTables, a warning included
    TableColumnCount, // SQLNumResultCols of the listing
    TableColumnName,  // SQLDescribeCol of the listing
    Owner,            // reading a row's owner: the rows so far stay
    TableName,        // reading a row's name: the rows so far stay
    TableType,        // reading a row's type
    CloseTables,      // closing the listing
    ColumnStatement,  // the column listing's statement handle
    Columns,          // SQLColumns, a warning included
    CloseColumns,     // closing the column listing
    ValueStatement,   // the value list's statement handle
    ValueQuery,       // the value list's statement refused: nothing listed
    Value,            // reading a value
    CloseValues,      // closing the value list
};

struct CatalogFailure {
    CatalogStep step;
    DbError error;
};

struct TableListing {
    QList<TableEntry> tables;
    qint16 hasOwners = 0;
    // In the order they happened; reading stops at the first one that leaves
    // nothing sensible to go on with.
    QList<CatalogFailure> failures;
};

struct ColumnListing {
    QString owner;          // what the designer shows beside the table
    QString tableReference; // "owner.name", or the trimmed name alone
    QList<ColumnEntry> columns;
    QList<CatalogFailure> failures;
};

// The tables and views of the connected data source.
TableListing Table_List(OdbcSession &session);

// The columns of one listed table, and how the statement names it.
ColumnListing Column_List(OdbcSession &session, const TableEntry &table, qint16 hasOwners);

// How a statement names the table: the owner and "." in front when the
// listing has owners and this table has one.
QString tableReferenceOf(const TableEntry &table, qint16 hasOwners);
