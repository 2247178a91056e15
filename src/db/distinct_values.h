#pragma once

#include "db/catalog.h"

#include <QString>
#include <QStringList>

class OdbcSession;

// What the value detail dialog offers for a column: the values its statement
// returns, read from column 1 of every row.
struct DistinctValueListing {
    bool statementFailed = false; // refused by the data source
    QStringList values;           // in the order the data source returns them; NULL as an empty text
    QList<bool> nulls;            // per value: the data source gave NULL
    QList<CatalogFailure> failures;
};

// Runs the statement on a cursor of its own. Reading stops at the first
// failure; a refused statement gives an empty listing. Values are read
// whole, however long.
DistinctValueListing readDistinctValues(OdbcSession &session, const QString &statement);
