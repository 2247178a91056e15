#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The query design ("pattern"): what the designer captures and condition files keep.

struct SortKeyRow {
    QString columnName;
    qint16 orderIndex = 0; // 0 ascending, 1 descending
};

struct ConditionRow {
    QString columnName;
    qint16 operatorIndex = 0; // index into design::operatorEntries()
    QString value1;
    QString value2;           // used by the range operator only
    bool joinOr = false;      // joins the next row's condition to this one with Or
};

struct QueryDesign {
    QString tableName;
    QStringList selectedItems; // selected-item texts, in list order
    QList<SortKeyRow> sortKeys;
    QList<ConditionRow> conditions;
    QString comment;
};

namespace design {

inline constexpr int kConditionRows = 5;
inline constexpr int kSortRows = 8;

enum Operator : qint16 {
    OpEqual = 0,
    OpNotEqual = 1,
    OpGreater = 2,
    OpGreaterOrEqual = 3,
    OpLess = 4,
    OpLessOrEqual = 5,
    OpRange = 6,
    OpFuzzy = 7,
};

// The entries of every operator list, in index order.
const QStringList &operatorEntries();

// The entries of every sort order list: ascending, descending.
const QStringList &sortOrderEntries();

struct AggregateKind {
    QString label;       // as the aggregate dialog and the selected-item text show it
    QString sqlFunction; // what the statement builder writes
};

// Sum, count, average, maximum, minimum, in the aggregate dialog's order.
const QList<AggregateKind> &aggregateKinds();

// The SQL function of an aggregate label, or an empty text for an unknown label.
QString sqlFunctionForLabel(const QString &label);

// A selected-item text is a plain column name, or "alias:label<column>".
struct SelectedItem {
    bool aggregate = false;
    QString alias;
    QString label;
    QString columnName;
};

// An entry is an aggregate when the text after its first ":" is one of the
// aggregate labels, "<", a column and ">" at the end. Any other entry, ":",
// "<" and ">" included, is a plain column name as the catalog has it.
bool isAggregateEntry(const QString &entry);

// Splits an aggregate entry into alias, label and column; a plain entry is
// its own column name.
SelectedItem parseSelectedItem(const QString &entry);

// What an alias may be: any text without a control character and without
// the item's own separators ":", "<" and ">"; empty is no alias.
bool isAliasText(QStringView alias);

QString formatAggregateItem(const QString &alias, const QString &label, const QString &columnName);

// The column an entry names: its own text, or an aggregate's column.
QString columnNameOfEntry(const QString &entry);

} // namespace design
