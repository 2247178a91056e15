#pragma once

#include <QList>
#include <QString>

// An entry of a list that names a column (or an aggregate of one), with the
// column's ODBC type code as its item data.
struct ListEntry {
    QString text;
    qint16 typeCode = 0;
    bool selected = false; // for the multiple-selection lists
};

using EntryList = QList<ListEntry>;
