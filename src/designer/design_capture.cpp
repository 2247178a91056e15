/*
 * Moves a design between the designer's controls and AppState. captureDesign reads the designer
 * through queryDesignOf into the shared design and settings. applyDesign goes the other way: it
 * picks the table first, because pickTable refills the column lists and rows. The items, sort keys
 * and conditions are then matched by text against those refilled lists. refuseUnsavable is the
 * check made before saving, and the remaining functions tidy the CSV name and condition values
 * after a load or a reconnect.
 */
#include "designer/design_capture.h"

#include "condfile/condition_file_dialog_model.h"
#include "condfile/texts.h"
#include "core/app_state.h"
#include "designer/designer_model.h"
#include "designer/run_design.h"
#include "designer/texts.h"

namespace {

// The digits at the start of a text, as a number; none gives 0.
qint32 leadingDigits(const QString &text)
{
    // The sum is kept in 64 bits and checked after each digit, so it cannot overflow before the
    // limit test. "120rows" gives 120, "abc" gives 0, and "3000000000" gives 0.
    qint64 value = 0;
    for (const QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<qint32>::max())
            return 0;
    }
    return qint32(value);
}

int indexOfText(const EntryList &entries, const QString &text)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].text == text)
            return i;
    }
    return -1;
}

} // namespace

QString refuseUnsavable(DesignerModel &d)
{
    const auto broken = [](const QString &value) { return value.contains(u'\n') || value.contains(u'\r'); };
    for (int r = 0; r < DesignerModel::kConditionRows; ++r) {
        const ConditionRowState &row = d.conditions[r];
        // Rows without a column are not saved as conditions, so their text is not checked.
        if (!row.cmbSitem.hasColumn())
            continue;
        for (const auto &[value, box] : {std::pair{row.txtKey1, "txtKey1"}, std::pair{row.txtKey2, "txtKey2"}}) {
            if (broken(value)) {
                d.lblMsg = texts::lineBreakInValue();
                // Example: a line break in the second value of row 2 gives "txtKey22".
                return QString::fromLatin1(box) + QString::number(r);
            }
        }
    }
    // Only this check's own message is taken away; any other message stays.
    if (d.lblMsg == texts::lineBreakInValue())
        d.lblMsg.clear();
    return {};
}

void captureDesign(DesignerModel &d)
{
    AppState &app = d.app();
    const QueryDesign captured = queryDesignOf(d);
    QueryDesign &design = app.design;
    design.tableName = captured.tableName;
    design.selectedItems = captured.selectedItems;
    design.sortKeys = captured.sortKeys;
    design.conditions = captured.conditions;
    app.settings.showStatement = d.chkSql;
    app.settings.writeHeader = d.chkHeader;
    // A limit with no leading digits is stored as 0, the same value as no limit, and applyDesign
    // reads it back as no limit.
    app.settings.maxRecords = d.optMaxDo ? leadingDigits(d.txtMax) : 0;
}

void applyDesign(DesignerModel &d)
{
    applyDesign(d, d.app().design);
}

void applyDesign(DesignerModel &d, const QueryDesign &design)
{
    AppState &app = d.app();
    int tableIndex = -1;
    for (int i = 0; i < d.tables.size(); ++i) {
        if (d.tables[i].name == design.tableName) {
            tableIndex = i;
            break;
        }
    }
    // Returning here also leaves the option boxes and the row limit untouched.
    if (tableIndex < 0)
        return;
    d.pickTable(tableIndex);
    d.lstSelected.clear();

    for (const QString &item : design.selectedItems) {
        const QString column = design::columnNameOfEntry(item);
        // The matched column is removed from lstSel, so each column is taken once; a later item
        // naming the same column finds nothing and is skipped.
        for (int i = d.lstSel.size() - 1; i >= 0; --i) {
            if (d.lstSel[i].text != column)
                continue;
            d.lstSelected.append({item, d.lstSel[i].typeCode, false});
            d.lstSel.removeAt(i);
            break;
        }
    }
    // Keys and conditions beyond the designer's rows are dropped. Each one stays at its own row
    // index rather than moving up when an earlier one is skipped.
    for (int r = 0; r < design.sortKeys.size() && r < DesignerModel::kSortRows; ++r) {
        const int index = indexOfText(d.sorts[r].cmbKitem.entries, design.sortKeys[r].columnName);
        if (index < 0)
            continue;
        d.selectSortColumn(r, index);
        d.selectSortOrder(r, design.sortKeys[r].orderIndex);
    }
    for (int r = 0; r < design.conditions.size() && r < DesignerModel::kConditionRows; ++r) {
        const ConditionRow &condition = design.conditions[r];
        const int index = indexOfText(d.conditions[r].cmbSitem.entries, condition.columnName);
        if (index < 0)
            continue;
        d.selectConditionColumn(r, index);
        d.selectOperator(r, condition.operatorIndex);
        d.conditions[r].txtKey1 = condition.value1;
        d.conditions[r].txtKey2 = condition.value2;
        // The design stores Or and the designer stores And, hence the negation.
        d.selectJoin(r, !condition.joinOr);
    }
    d.chkSql = app.settings.showStatement;
    d.chkHeader = app.settings.writeHeader;
    // A stored limit of 0 means no limit; any other value goes into txtMax.
    if (app.settings.maxRecords != 0) {
        d.selectRowLimit(true);
        d.txtMax = QString::number(app.settings.maxRecords);
    } else {
        d.selectRowLimit(false);
    }
}

void applyLoadedCsvName(DesignerModel &d, const LoadedDesign &loaded)
{
    // Checked once here; a link placed at the name before the run must not
    // lead the run elsewhere.
    d.txtNameFromFile = !loaded.csvNameRefused;
    if (!loaded.csvNameRefused)
        return;
    d.txtName.clear();
    d.lblMsg = texts::csvNameNotCsv();
}

void clearConditionValues(DesignerModel &d)
{
    for (int row = 0; row < DesignerModel::kConditionRows; ++row) {
        d.conditions[row].txtKey1.clear();
        d.conditions[row].txtKey2.clear();
        // true selects And.
        d.selectJoin(row, true);
    }
}
