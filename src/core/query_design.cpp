#include "core/query_design.h"

namespace design {

const QStringList &operatorEntries()
{
    static const QStringList entries = {
        QStringLiteral("＝"), QStringLiteral("≠"), QStringLiteral("＞"), QStringLiteral("≧"),
        QStringLiteral("＜"), QStringLiteral("≦"), QStringLiteral("範囲"), QStringLiteral("曖昧検索"),
    };
    return entries;
}

const QStringList &sortOrderEntries()
{
    static const QStringList entries = {QStringLiteral("昇順"), QStringLiteral("降順")};
    return entries;
}

const QList<AggregateKind> &aggregateKinds()
{
    static const QList<AggregateKind> kinds = {
        {QStringLiteral("合計"), QStringLiteral("SUM")},
        {QStringLiteral("カウント"), QStringLiteral("COUNT")},
        {QStringLiteral("平均"), QStringLiteral("AVG")},
        {QStringLiteral("最大値"), QStringLiteral("MAX")},
        {QStringLiteral("最小値"), QStringLiteral("MIN")},
    };
    return kinds;
}

QString sqlFunctionForLabel(const QString &label)
{
    for (const AggregateKind &kind : aggregateKinds()) {
        if (kind.label == label)
            return kind.sqlFunction;
    }
    return {};
}

bool isAggregateEntry(const QString &entry)
{
    return entry.contains(u':');
}

SelectedItem parseSelectedItem(const QString &entry)
{
    SelectedItem item;
    const qsizetype colon = entry.indexOf(u':');
    if (colon < 0) {
        item.columnName = entry;
        return item;
    }
    item.aggregate = true;
    item.alias = entry.left(colon);
    const QString rest = entry.mid(colon + 1);
    const qsizetype open = rest.indexOf(u'<');
    if (open < 0) {
        item.label = rest;
        return item;
    }
    item.label = rest.left(open);
    item.columnName = rest.mid(open + 1).chopped(rest.size() > open + 1 ? 1 : 0);
    return item;
}

QString formatAggregateItem(const QString &alias, const QString &label, const QString &columnName)
{
    return alias + u':' + label + u'<' + columnName + u'>';
}

QString columnNameOfEntry(const QString &entry)
{
    const qsizetype open = entry.indexOf(u'<');
    if (open < 0)
        return entry;
    const QString after = entry.mid(open + 1);
    return after.isEmpty() ? after : after.chopped(1);
}

} // namespace design
