#pragma once

#include "db/db_error.h"
#include "db/identifiers.h"

#include <QList>
#include <QString>
#include <QStringList>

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

// What the value detail dialog offers for a column: the values its statement
// returns, read from column 1 of every row.
struct DistinctValueListing {
    bool statementFailed = false; // refused by the data source
    QStringList values;           // in the order the data source returns them; NULL as an empty text
    QList<bool> nulls;            // per value: the data source gave NULL
    QList<CatalogFailure> failures;
};

// How a statement names the table: the owner and "." in front when the
// listing has owners and this table has one.
QString tableReferenceOf(const TableEntry &table, qint16 hasOwners);

// What the designer learns about the connected data source: its tables, a
// table's columns, a column's values, and how its statements write names and
// texts. The designer asks through this alone, so that its logic can be
// exercised on a catalog held in memory as well as on a driver's.
//
// Each listing reports its failures by step instead of stopping the program:
// the caller decides what the user is told.
class Catalog {
public:
    virtual ~Catalog();

    // The tables and views of the data source.
    virtual TableListing listTables() = 0;
    // The columns of one listed table, and how the statement names it.
    virtual ColumnListing listColumns(const TableEntry &table, qint16 hasOwners) = 0;
    // The values the statement returns in its first column: the designer's
    // statement for a column's distinct values. A refused statement gives an
    // empty listing; reading stops at the first failure.
    virtual DistinctValueListing listValues(const QString &statement) = 0;

    // How names are written: the identifier quote, the case folded away, the
    // reserved words.
    virtual IdentifierRules identifierRules() = 0;
    // True when a backslash in '…' stands for itself (not an escape).
    virtual bool stringsKeepBackslashes() = 0;
    // True when dates are kept as ISO text and compared as text (SQLite).
    virtual bool keepsDatesAsIsoText() = 0;
};
