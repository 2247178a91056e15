#include "export/run_plan.h"

#include "core/query_design.h"
#include "sql/check_design.h"
#include "sql/condition_value.h"
#include "sql/query_guard.h"
#include "sql/statement_builder.h"
#include "sql/texts.h"

#include <algorithm>

namespace {

const ColumnEntry *findColumn(const QList<ColumnEntry> &columns, const QString &name)
{
    for (const ColumnEntry &column : columns) {
        if (column.name == name)
            return &column;
    }
    return nullptr;
}

// Matches the design to the table's columns. Each column serves one output
// item, the first that names it; a later item on the same column is dropped.
// Sort keys and conditions whose column is gone, or beyond the rows the
// designer has, are reported too: without them the statement would select
// more than the design was saved for.
void resolve(const QueryDesign &design, const TableEntry &table, const ColumnListing &listing, const RunSettings &settings,
             RunPlan &plan)
{
    StatementDesign &resolved = plan.statementDesign;
    resolved.tableOwner = listing.owner;
    resolved.tableName = table.name.trimmed();

    const bool grouped = std::any_of(design.selectedItems.cbegin(), design.selectedItems.cend(), design::isAggregateEntry);
    QList<ColumnEntry> unused = listing.columns;
    for (const QString &item : design.selectedItems) {
        const QString column = design::columnNameOfEntry(item);
        bool taken = false;
        for (qsizetype i = unused.size() - 1; i >= 0; --i) {
            if (unused[i].name != column)
                continue;
            resolved.selectedItems.append({item, unused[i].typeCode, false});
            unused.removeAt(i);
            taken = true;
            break;
        }
        if (taken)
            continue;
        const bool groupColumn = grouped && !design::isAggregateEntry(item) && !findColumn(listing.columns, item);
        plan.dropped.append({groupColumn ? DroppedItem::Kind::GroupColumn : DroppedItem::Kind::Item, item});
    }

    for (qsizetype r = 0; r < design.sortKeys.size(); ++r) {
        const SortKeyRow &key = design.sortKeys[r];
        if (r >= design::kSortRows || !findColumn(listing.columns, key.columnName)) {
            plan.dropped.append({DroppedItem::Kind::SortColumn, key.columnName});
            continue;
        }
        resolved.sortKeys.append({key.columnName, key.orderIndex});
    }

    for (qsizetype k = 0; k < design.conditions.size(); ++k) {
        const ConditionRow &row = design.conditions[k];
        const ColumnEntry *column = k < design::kConditionRows ? findColumn(listing.columns, row.columnName) : nullptr;
        if (!column) {
            plan.dropped.append({DroppedItem::Kind::ConditionColumn, row.columnName});
            continue;
        }
        DesignedCondition c;
        c.row = int(k) < settings.conditionRows.size() ? settings.conditionRows[k] : int(k);
        c.columnName = column->name;
        c.typeCode = column->typeCode;
        c.operatorIndex = row.operatorIndex;
        // What an input method typed is read as the user meant it.
        c.value1 = condition_value::asMeant(row.value1, c.typeCode);
        c.value2 = condition_value::asMeant(row.value2, c.typeCode);
        c.value2Open = row.operatorIndex == design::OpRange;
        // Each row carries the connector to the row after it.
        c.joinAnd = k == 0 || !design.conditions[k - 1].joinOr;
        resolved.conditions.append(c);
    }
}

bool widens(const QList<DroppedItem> &dropped)
{
    return std::any_of(dropped.cbegin(), dropped.cend(), [](const DroppedItem &d) { return d.kind != DroppedItem::Kind::Item; });
}

} // namespace

RunPlan prepareRun(const QueryDesign &design, Catalog &catalog, const RunSettings &settings)
{
    RunPlan plan;
    // A design without a table has nothing to look up: the checks say what is missing.
    if (!design.tableName.isEmpty()) {
        const TableListing tables = catalog.listTables();
        plan.catalogFailures = tables.failures;
        const auto table = std::find_if(tables.tables.cbegin(), tables.tables.cend(),
                                        [&](const TableEntry &t) { return t.name == design.tableName; });
        if (table == tables.tables.cend())
            return plan;
        const ColumnListing columns = catalog.listColumns(*table, tables.hasOwners);
        plan.catalogFailures += columns.failures;
        resolve(design, *table, columns, settings, plan);
        if (widens(plan.dropped)) {
            plan.status = PlanStatus::DesignWidened;
            return plan;
        }
    }
    plan.statementDesign.rowLimitAsked = settings.rowLimitAsked;
    plan.statementDesign.rowLimitText = settings.rowLimitText;

    const SqlDialect dialect = sqlDialectOf(catalog);
    const IdentifierRules names = catalog.identifierRules();
    const DesignCheck check = checkStatementDesign(plan.statementDesign, names, dialect);
    if (!check.message.isEmpty()) {
        plan.status = PlanStatus::CheckRefused;
        plan.message = check.message;
        plan.focus = check.focus;
        return plan;
    }
    plan.rowLimit = check.rowLimit;

    const DateFormat dateColumns = catalog.keepsDatesAsIsoText() ? DateFormat::Iso : DateFormat::Slashes;
    ExportRequest &request = plan.request;
    request.statement = buildStatement(plan.statementDesign, names, settings.today, dateColumns);
    // Every value is one literal and every name quoted; the whole statement is
    // still read once more as the database will read it.
    if (!isSingleStatement(request.statement, dialect)) {
        plan.status = PlanStatus::StatementRefused;
        plan.message = texts::statementNotSingle();
        plan.focus = QStringLiteral("lstSelected");
        return plan;
    }
    request.fileName = settings.fileName;
    request.link = settings.link;
    request.items = plan.statementDesign.selectedItems;
    request.writeHeader = settings.writeHeader;
    request.rowLimit = plan.rowLimit;
    request.encoding = settings.encoding;
    plan.status = PlanStatus::Ready;
    return plan;
}
