#pragma once

#include "db/catalog.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A catalog held in memory, for the designer's logic without a data source:
// the tables and columns a test lays out, the values it gives for a value
// statement, and the failures it wants a listing to report.
class MemoryCatalog : public Catalog {
public:
    struct Table {
        QString owner;
        QString name;
        QList<ColumnEntry> columns;
    };

    QList<Table> tables;
    qint16 hasOwners = 0;
    QList<CatalogFailure> tableFailures;  // reported by every table listing
    QList<CatalogFailure> columnFailures; // reported by every column listing
    // The listing for each value statement; any other statement is refused.
    QHash<QString, DistinctValueListing> values;

    IdentifierRules rules{QStringLiteral("\""), IdentifierRules::Folding::None};
    bool keepsBackslashes = true;
    bool isoDates = false;

    // What was asked, in order: "tables", "columns owner|name|hasOwners",
    // "values statement".
    QStringList asked;

    // A table of the given name whose columns are named and typed in pairs.
    void addTable(const QString &owner, const QString &name, const QList<ColumnEntry> &columns)
    {
        tables.append({owner, name, columns});
    }

    TableListing listTables() override;
    ColumnListing listColumns(const TableEntry &table, qint16 owners) override;
    DistinctValueListing listValues(const QString &statement) override;
    IdentifierRules identifierRules() override { return rules; }
    bool stringsKeepBackslashes() override { return keepsBackslashes; }
    bool keepsDatesAsIsoText() override { return isoDates; }
};
