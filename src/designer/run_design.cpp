#include "designer/run_design.h"

#include "core/app_state.h"
#include "db/catalog.h"
#include "designer/designer_model.h"
#include "sql/check_design.h"
#include "sql/condition_value.h"

StatementDesign statementDesignOf(const DesignerModel &d)
{
    StatementDesign design;
    design.selectedItems = d.lstSelected;
    design.tableOwner = d.tableOwner;
    design.tableName = d.tableName;
    for (int row = 0; row < DesignerModel::kConditionRows; ++row) {
        const ConditionRowState &r = d.conditions[row];
        if (!r.cmbSitem.hasColumn())
            continue;
        DesignedCondition c;
        c.row = row;
        c.columnName = r.cmbSitem.currentText();
        c.typeCode = r.cmbSitem.currentTypeCode();
        c.operatorIndex = qint16(r.cmbPtn.currentIndex);
        // What an input method typed is read as the user meant it.
        c.value1 = condition_value::asMeant(r.txtKey1, c.typeCode);
        c.value2 = condition_value::asMeant(r.txtKey2, c.typeCode);
        c.value2Open = r.txtKey2Enabled;
        // The connector shown on the row above, even when that row is empty.
        c.joinAnd = row == 0 || d.conditions[row - 1].optAnd;
        design.conditions.append(c);
    }
    for (const SortRowState &r : d.sorts) {
        if (r.cmbKitem.hasColumn())
            design.sortKeys.append({r.cmbKitem.currentText(), qint16(r.cmbKptn.currentIndex)});
    }
    design.rowLimitAsked = d.optMaxDo;
    design.rowLimitText = d.txtMax;
    return design;
}

CheckResult CheckDesign(DesignerModel &d)
{
    const DesignCheck check = checkStatementDesign(statementDesignOf(d), d.catalog().identifierRules(), sqlDialectOf(d.catalog()));
    d.lblMsg = check.message;
    if (!check.message.isEmpty())
        return {-1, check.focus};
    d.app().settings.exportRowLimit = check.rowLimit;
    return {};
}
