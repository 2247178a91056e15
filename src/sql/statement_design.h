#pragma once

#include "core/list_entry.h"

#include <QList>
#include <QString>

// A design as one run reads it, taken from the designer when the run starts:
// plain values, so that the checks and the statement builder know nothing of
// the window's model.

struct DesignedCondition {
    int row = 0;              // the designer's row, to name the box to correct
    QString columnName;       // as the column list shows it
    qint16 typeCode = 0;      // the column's ODBC type code
    qint16 operatorIndex = 0; // index into design::operatorEntries()
    QString value1;           // as typed
    QString value2;           // as typed; the range operator's second value
    bool value2Open = false;  // the second box takes input, so it must be filled
    bool joinAnd = true;      // joined to the conditions before it with AND (the choice on the row above)
};

struct DesignedSortKey {
    QString columnName;
    qint16 orderIndex = 0; // 0 ascending, 1 descending
};

struct StatementDesign {
    EntryList selectedItems;             // output items with their type codes, in output order
    QString tableOwner;                  // the picked table's owner and trimmed name,
    QString tableName;                   // quoted by the builder
    QList<DesignedCondition> conditions; // the rows that name a column, in row order
    QList<DesignedSortKey> sortKeys;     // the rows that name a column, in row order
    bool rowLimitAsked = false;          // the limit option is on
    QString rowLimitText;                // the limit as typed
};
