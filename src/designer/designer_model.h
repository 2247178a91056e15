#pragma once

#include "core/list_entry.h"
#include "db/catalog.h"

#include <QString>

#include <array>

struct AppState;

// A drop-down list: its entries (each with a type code), the selection and
// whether it takes input.
struct ComboState {
    EntryList entries;
    int currentIndex = -1;
    bool enabled = true;

    QString currentText() const { return currentIndex >= 0 && currentIndex < entries.size() ? entries[currentIndex].text : QString(); }
    qint16 currentTypeCode() const { return currentIndex >= 0 && currentIndex < entries.size() ? entries[currentIndex].typeCode : 0; }
    // Any entry but the head entry (none) is a column.
    bool hasColumn() const { return currentIndex > 0 && currentIndex < entries.size(); }
    void fill(const QStringList &texts);
};

struct ConditionRowState {
    ComboState cmbSitem;
    ComboState cmbPtn;
    QString txtKey1;
    QString txtKey2;
    bool txtKey1Enabled = false;
    bool txtKey2Enabled = false;
    bool detail1Enabled = false; // cmdDetail(2i)
    bool detail2Enabled = false; // cmdDetail(2i+1)
    bool frameEnabled = false;   // Frame1(i) with optAnd(i), optOr(i); rows 0 to 3
    bool optAnd = true;
    QString lblType;
};

struct SortRowState {
    ComboState cmbKitem;
    ComboState cmbKptn;
};

// The designer window without the window: every control's content, selection
// and enabled state, and the reactions that keep the rows consistent. The Qt
// window shows this state and forwards the user's actions to it. Tables and
// columns come from the catalog it is given.
class DesignerModel {
public:
    static constexpr int kConditionRows = 5;
    static constexpr int kSortRows = 8;

    DesignerModel(AppState &app, Catalog &catalog);

    QString txtName;
    // txtName holds a condition file's CSV name: a link found at that name
    // is replaced, never written through. Only a name the user gave is
    // resolved.
    bool txtNameFromFile = false;
    QList<TableEntry> tables; // cmbTable's entries, with their owners
    int cmbTableIndex = -1;
    qint16 hasOwners = 0;
    QString lblOwner;
    QString tableReference;   // as the catalog gives it, for display and lookups
    QString tableOwner;       // the picked table's owner and trimmed name,
    QString tableName;        // for the statement's own quoting
    EntryList lstSel;
    EntryList lstSelected;
    int lstSelectedCurrent = -1;
    std::array<ConditionRowState, kConditionRows> conditions;
    std::array<SortRowState, kSortRows> sorts;
    bool optMaxDo = false;    // optMax(0) "limit"; optMax(1) "no limit" otherwise
    QString txtMax = QStringLiteral("65536");
    bool txtMaxEnabled = false; // with lblMax1 and lblMax2
    bool chkHeader = true;
    bool chkSql = true;
    bool cmdCnvVisible = true;
    QString lblMsg;
    bool runInProgress = false; // an export is running: the run buttons do nothing

    AppState &app() { return m_app; }
    const AppState &app() const { return m_app; }
    Catalog &catalog() { return m_catalog; }

    // What the user typed into txtName.
    void typeName(const QString &text);
    void refreshTables();
    // The pick of cmbTable (index -1: nothing picked).
    void pickTable(int index);
    void selectConditionColumn(int row, int index); // -1 takes the selection away (Delete key)
    void selectOperator(int row, int index);
    void selectSortColumn(int row, int index);      // -1 as above
    void selectSortOrder(int row, int index);
    void selectJoin(int row, bool joinAnd);
    void selectRowLimit(bool limit);

    void moveAll();          // ">>"
    void moveSelected();     // ">"
    void returnSelected();   // "<"
    void returnAll();        // "<<"
    void moveUp();           // "△"
    void moveDown();         // "▽"

    // Where Enter sends the focus from a control (object names, such as
    // "cmbSitem3"); the same name when the focus stays.
    QString enterTarget(const QString &control) const;

private:
    void conditionRowReaction(int row);
    void operatorReaction(int row);
    void sortRowReaction(int row);
    void rowLimitReaction();
    void returnEntries(bool onlySelected);
    void reorder(int step);

    AppState &m_app;
    Catalog &m_catalog;
};
