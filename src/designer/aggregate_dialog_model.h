#pragma once

#include "core/list_entry.h"

#include <QString>
#include <QStringList>

// The aggregate and alias dialog (frmExtend) without a window. It works on
// copies of the designer's two column lists: moves columns between them,
// reorders the output list and turns an output column into an aggregate
// under an alias ("alias:label<column>") or back. The designer takes both
// lists back when the dialog closes. Every user action is a method; the
// widgets mirror the getters.
class AggregateDialogModel {
public:
    // The designer's lstSel and lstSelected, copied with text and type code.
    AggregateDialogModel(const EntryList &designerLstSel, const EntryList &designerLstSelected);

    // lstSel: multiple selection, a click toggles an entry.
    const EntryList &lstSel() const { return m_lstSel; }
    void pickColumn(int index);

    // lstSelected: single selection; a click starts editing the entry.
    const EntryList &lstSelected() const { return m_lstSelected; }
    int lstSelectedIndex() const; // -1: none selected
    void pickAggregate(int index);

    void moveAll(); // ">>"
    void moveSelected();    // ">"
    void returnAll(); // "<<"
    void returnSelected();    // "<"
    void moveUp();     // "△"
    void moveDown();   // "▽"

    // The edit of one output entry.
    int editIndex() const { return m_editIndex; } // -1: no edit
    qint16 editTypeCode() const { return m_editTypeCode; }
    const QString &lblItem() const { return m_lblItem; }
    const QString &lblType() const { return m_lblType; }
    // The no-aggregate entry, then the aggregate labels.
    const QStringList &cmbExtendEntries() const;
    int cmbExtend() const { return m_cmbExtend; } // -1: nothing shown yet
    void chooseFunction(int index);
    const QString &txtBetu() const { return m_txtBetu; }
    void editAlias(const QString &text);
    void confirm();     // Register
    void cancel(); // Cancel

    const QString &lblMsg() const { return m_lblMsg; }

    // Enter has no meaning anywhere in the dialog: the key is discarded (set to 0).
    static void keyPress(int &keyCode);

    // Close: the window goes away and the designer takes the lists back.
    void close();
    bool isClosed() const { return m_closed; }
    // The lists for the designer: text and type code of every entry, in order, none selected.
    EntryList handBackLstSel() const;
    EntryList handBackLstSelected() const;

private:
    void resetEdit();
    void selectOnly(int index);

    EntryList m_lstSel;
    EntryList m_lstSelected;
    int m_editIndex = -1;
    qint16 m_editTypeCode = 0;
    QString m_lblItem;
    QString m_lblType;
    int m_cmbExtend = -1;
    QString m_txtBetu;
    QString m_lblMsg;
    bool m_closed = false;
};
