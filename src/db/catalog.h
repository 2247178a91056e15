#pragma once

#include <QList>
#include <QString>

class OdbcSession;

struct TableEntry {
    QString name;  // as the driver returns it
    QString owner; // empty when the driver gives none
};

struct ColumnEntry {
    QString name;
    qint16 typeCode = 0; // the driver's DATA_TYPE; see type_codes for labels and classes
};

struct TableListing {
    QList<TableEntry> tables;
    qint16 hasOwners = 0;
};

struct ColumnListing {
    QString owner;          // what the designer shows beside the table
    QString tableReference; // "owner.name", or the trimmed name alone
    QList<ColumnEntry> columns;
};

// The tables and views of the connected data source. Catalog failures that
// leave nothing sensible to show end the program, as they always have.
TableListing Table_List(OdbcSession &session);

// The columns of one listed table, and how the statement names it.
ColumnListing Column_List(OdbcSession &session, const TableEntry &table, qint16 hasOwners);

// How a statement names the table: the owner and "." in front when the
// listing has owners and this table has one.
QString tableReferenceOf(const TableEntry &table, qint16 hasOwners);
