/*
 * Holds the designer window's state and the rules that keep its controls consistent. Each select
 * method stores the new index and then runs the matching reaction. The reaction derives the
 * enabled flags of the operator, value boxes, detail buttons and join frames from whether the row
 * has a column. refreshTables empties the table choice, lists and rows after a connect. pickTable
 * then fetches the table's columns from the catalog and fills the available list and every row's
 * column combo, where index 0 is the head "none" entry. The move and return methods shift entries
 * between lstSel and lstSelected, and enterTarget maps Enter to the next control by object name.
 */
#include "designer/designer_model.h"

#include "common/prompts.h"
#include "core/app_state.h"
#include "core/query_design.h"
#include "core/texts.h"
#include "db/type_codes.h"
#include "designer/catalog_failures.h"
#include "designer/texts.h"

#include <QRegularExpression>

void ComboState::fill(const QStringList &texts)
{
    // Entries start with type code 0 and nothing selected; callers that need a default set
    // currentIndex afterwards.
    entries.clear();
    for (const QString &text : texts)
        entries.append({text, 0, false});
    currentIndex = -1;
}

DesignerModel::DesignerModel(AppState &app, Catalog &catalog) : m_app(app), m_catalog(catalog)
{
    // Operator and sort order combos start on their first entry, so every row has an operator
    // before any column is picked.
    for (ConditionRowState &row : conditions) {
        row.cmbPtn.fill(design::operatorEntries());
        row.cmbPtn.currentIndex = 0;
    }
    for (SortRowState &row : sorts) {
        row.cmbKptn.fill(design::sortOrderEntries());
        row.cmbKptn.currentIndex = 0;
    }
}

void DesignerModel::typeName(const QString &text)
{
    txtName = text;
    txtNameFromFile = false;
}

void DesignerModel::refreshTables()
{
    lstSel.clear();
    lstSelected.clear();
    lstSelectedCurrent = -1;
    // A name the data source dialog brought is the user's; the same name
    // again keeps where it came from.
    if (!m_app.settings.csvFileName.isEmpty() && m_app.settings.csvFileName != txtName) {
        txtName = m_app.settings.csvFileName;
        txtNameFromFile = false;
    }
    const TableListing listing = m_catalog.listTables();
    reportCatalogFailures(m_app.prompts, listing.failures);
    tables = listing.tables;
    hasOwners = listing.hasOwners;
    cmbTableIndex = -1;
    for (int row = 0; row < kConditionRows; ++row) {
        conditions[row].cmbPtn.fill(design::operatorEntries());
        // Going through selectOperator resets the range boxes as well as the index.
        selectOperator(row, 0);
    }
    for (SortRowState &row : sorts) {
        row.cmbKptn.fill(design::sortOrderEntries());
        row.cmbKptn.currentIndex = 0;
    }
    // The entries go, but each combo keeps its enabled flag.
    for (ConditionRowState &row : conditions)
        row.cmbSitem = ComboState{{}, -1, row.cmbSitem.enabled};
    for (SortRowState &row : sorts)
        row.cmbKitem = ComboState{{}, -1, row.cmbKitem.enabled};
    // With the column combos emptied, hasColumn is false for every row, so these calls disable all
    // operators, value boxes and detail buttons.
    for (int row = 0; row < kConditionRows; ++row)
        conditionRowReaction(row);
    for (int row = 0; row < kSortRows; ++row)
        sortRowReaction(row);
    rowLimitReaction();
    lblOwner.clear();
    tableReference.clear();
    tableOwner.clear();
    tableName.clear();
}

void DesignerModel::pickTable(int index)
{
    // An index out of range, including -1, changes nothing, so the previous table's columns stay.
    if (index < 0 || index >= tables.size())
        return;
    cmbTableIndex = index;
    const TableEntry &table = tables[index];
    const ColumnListing listing = m_catalog.listColumns(table, hasOwners);
    reportCatalogFailures(m_app.prompts, listing.failures);
    lblOwner = listing.owner;
    tableReference = listing.tableReference;
    tableOwner = listing.owner;
    tableName = table.name.trimmed();

    lstSel.clear();
    lstSelected.clear();
    lstSelectedCurrent = -1;
    // Index 0 of every row's column combo is the head entry. hasColumn is false for it, and index
    // 1 is the first column.
    EntryList columnEntries{{texts::noneEntry(), 0, false}};
    for (const ColumnEntry &column : listing.columns) {
        lstSel.append({column.name, column.typeCode, false});
        columnEntries.append({column.name, column.typeCode, false});
    }
    for (int row = 0; row < kConditionRows; ++row) {
        conditions[row].cmbSitem.entries = columnEntries;
        conditions[row].cmbSitem.currentIndex = -1;
        conditionRowReaction(row);
        // Selecting index 0 starts every row with no column, which disables its operator and value
        // boxes.
        selectConditionColumn(row, 0);
    }
    for (int row = 0; row < kSortRows; ++row) {
        sorts[row].cmbKitem.entries = columnEntries;
        sorts[row].cmbKitem.currentIndex = -1;
        sortRowReaction(row);
        selectSortColumn(row, 0);
    }
}

void DesignerModel::selectConditionColumn(int row, int index)
{
    conditions[row].cmbSitem.currentIndex = index;
    conditionRowReaction(row);
}

void DesignerModel::selectOperator(int row, int index)
{
    conditions[row].cmbPtn.currentIndex = index;
    operatorReaction(row);
}

void DesignerModel::selectSortColumn(int row, int index)
{
    sorts[row].cmbKitem.currentIndex = index;
    sortRowReaction(row);
}

void DesignerModel::selectSortOrder(int row, int index)
{
    sorts[row].cmbKptn.currentIndex = index;
}

void DesignerModel::selectJoin(int row, bool joinAnd)
{
    conditions[row].optAnd = joinAnd;
}

void DesignerModel::selectRowLimit(bool limit)
{
    optMaxDo = limit;
    rowLimitReaction();
}

void DesignerModel::conditionRowReaction(int row)
{
    ConditionRowState &r = conditions[row];
    if (r.cmbSitem.hasColumn()) {
        r.cmbPtn.enabled = true;
        r.txtKey1Enabled = true;
        operatorReaction(row);
        // A row with a column enables the join frame of the row above, since that frame joins the
        // two rows.
        if (row > 0)
            conditions[row - 1].frameEnabled = true;
        const QString label = type_codes::label(r.cmbSitem.currentTypeCode());
        // A type code without a label leaves the previous lblType in place.
        if (!label.isEmpty())
            r.lblType = label;
        r.detail1Enabled = true;
        return;
    }
    r.cmbPtn.enabled = false;
    r.txtKey1Enabled = false;
    r.txtKey2Enabled = false;
    r.detail2Enabled = false;
    // The last row has no join frame, so only rows 0 to 3 clear theirs.
    if (row < kConditionRows - 1)
        r.frameEnabled = false;
    r.lblType.clear();
    r.detail1Enabled = false;
}

void DesignerModel::operatorReaction(int row)
{
    ConditionRowState &r = conditions[row];
    // Only the range operator takes a second value; every other index disables txtKey2 and its
    // detail button.
    const bool range = r.cmbPtn.currentIndex == design::OpRange;
    r.txtKey2Enabled = range;
    r.detail2Enabled = range;
}

void DesignerModel::sortRowReaction(int row)
{
    sorts[row].cmbKptn.enabled = sorts[row].cmbKitem.hasColumn();
}

void DesignerModel::rowLimitReaction()
{
    txtMaxEnabled = optMaxDo;
}

void DesignerModel::moveAll()
{
    lblMsg.clear();
    // Entries are taken by value, so the selection flag can be reset without touching lstSel
    // before it is cleared.
    for (ListEntry entry : std::as_const(lstSel)) {
        entry.selected = false;
        lstSelected.append(entry);
    }
    lstSel.clear();
}

void DesignerModel::moveSelected()
{
    lblMsg.clear();
    EntryList remaining;
    // Unselected entries keep their order in lstSel; moved ones are appended to lstSelected in
    // their list order.
    for (ListEntry entry : std::as_const(lstSel)) {
        if (!entry.selected) {
            remaining.append(entry);
            continue;
        }
        entry.selected = false;
        lstSelected.append(entry);
    }
    lstSel = remaining;
}

void DesignerModel::returnSelected()
{
    returnEntries(true);
}

void DesignerModel::returnAll()
{
    returnEntries(false);
}

void DesignerModel::returnEntries(bool onlySelected)
{
    lblMsg.clear();
    EntryList remaining;
    for (const ListEntry &entry : std::as_const(lstSelected)) {
        if (onlySelected && !entry.selected) {
            remaining.append(entry);
            continue;
        }
        // An aggregate comes back as its plain column.
        lstSel.append({design::columnNameOfEntry(entry.text), entry.typeCode, false});
    }
    lstSelected = remaining;
    lstSelectedCurrent = -1;
}

void DesignerModel::moveUp()
{
    reorder(-1);
}

void DesignerModel::moveDown()
{
    reorder(+1);
}

void DesignerModel::reorder(int step)
{
    int selectedCount = 0;
    int position = -1;
    for (int i = 0; i < lstSelected.size(); ++i) {
        if (lstSelected[i].selected) {
            ++selectedCount;
            position = i;
        }
    }
    // Moving needs exactly one selected entry: several bring a message, and none does nothing.
    if (selectedCount > 1) {
        m_app.prompts.showMessage(texts::noMoveWithSeveralSelected());
        return;
    }
    if (selectedCount == 0)
        return;
    const int target = position + step;
    // Example: a single selection at index 0 moving up gives target -1, so nothing moves; one at
    // the last index moving down does the same.
    if (target < 0 || target >= lstSelected.size())
        return;
    lstSelected.move(position, target);
    lstSelectedCurrent = target;
}

QString DesignerModel::enterTarget(const QString &control) const
{
    // The lazy letter group stops where trailing digits begin: "cmbSitem3" gives kind "cmbSitem"
    // and i 3, and "txtName" gives i -1.
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z]+?)(\\d*)$"));
    const QRegularExpressionMatch match = pattern.match(control);
    if (!match.hasMatch())
        return control;
    const QString kind = match.captured(1);
    const int i = match.captured(2).isEmpty() ? -1 : match.captured(2).toInt();
    auto indexed = [](const char *name, int index) { return QString::fromLatin1(name) + QString::number(index); };

    if (kind == QLatin1String("txtName"))
        return QStringLiteral("cmbTable");
    if (kind == QLatin1String("cmbTable"))
        return QStringLiteral("lstSel");
    if (kind == QLatin1String("lstSel"))
        return QStringLiteral("lstSelected");
    if (kind == QLatin1String("lstSelected"))
        return QStringLiteral("cmbSitem0");
    if (kind == QLatin1String("txtMax"))
        return QStringLiteral("cmdExe");
    if (kind == QLatin1String("cmbSitem") && i >= 0 && i < kConditionRows) {
        if (conditions[i].cmbPtn.enabled)
            return indexed("cmbPtn", i);
        // A row without an operator skips to the next row's column, and after the last row to the
        // first sort column.
        return i + 1 < kConditionRows ? indexed("cmbSitem", i + 1) : QStringLiteral("cmbKitem0");
    }
    if (kind == QLatin1String("cmbPtn") && i >= 0 && i < kConditionRows)
        return indexed("txtKey1", i);
    // txtKey1 and txtKey2 carry the row after the box number: txtKey1 + row.
    if (kind.startsWith(QLatin1String("txtKey")) && control.size() == 8) {
        const int box = control[6].digitValue();
        const int row = control[7].digitValue();
        if (row < 0 || row >= kConditionRows)
            return control;
        if (box == 1 && conditions[row].txtKey2Enabled)
            return indexed("txtKey2", row);
        if (row < kConditionRows - 1 && conditions[row].frameEnabled)
            return indexed("optAnd", row);
        return control;
    }
    if (kind == QLatin1String("cmbKitem") && i >= 0 && i < kSortRows) {
        if (sorts[i].cmbKptn.enabled)
            return indexed("cmbKptn", i);
        // A sort row without an order goes to the next sort column, and the last one goes on to
        // cmdSql.
        return i + 1 < kSortRows ? indexed("cmbKitem", i + 1) : QStringLiteral("cmdSql");
    }
    return control;
}
