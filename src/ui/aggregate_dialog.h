#pragma once

#include "designer/aggregate_dialog_model.h"

#include <QDialog>

struct AppState;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The aggregate and alias dialog: shows an AggregateDialogModel and forwards
// every user action to it. It works on copies of the designer's lists.
//
// Controls:
//   lstSel / lstSelected   columns / output columns   cmdSelAll, cmdSel, cmdCanAll, cmdCan  move between them
//   cmdUp / cmdDOwn        reorder                    lblItem / lblType  the picked column and its type
//   cmbExtend              aggregate function         txtBetu            alias
//   cmdOK / cmdCancel      register / drop the edit   cmdEnd  close      lblMsg  status line
class AggregateDialog : public QDialog {
    Q_OBJECT
public:
    AggregateDialog(AppState &app, const EntryList &lstSel, const EntryList &lstSelected, QWidget *parent = nullptr);

    // Shows the dialog modally on copies of the designer's lists and, when it
    // closes, replaces both lists with the dialog's (text and type code of
    // every entry, none selected). True when a text, type code or order changed.
    static bool run(AppState &app, EntryList &lstSel, EntryList &lstSelected, QWidget *parent = nullptr);

    const AggregateDialogModel &model() const { return m_model; }

public Q_SLOTS:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    void connectControls();
    void act(void (AggregateDialogModel::*action)());
    void pickAggregate(int row);
    void refresh();

    AggregateDialogModel m_model;
    bool m_refreshing = false;

    QListWidget *m_lstSel = nullptr;
    QPushButton *m_cmdSelAll = nullptr;
    QPushButton *m_cmdSel = nullptr;
    QPushButton *m_cmdCanAll = nullptr;
    QPushButton *m_cmdCan = nullptr;
    QListWidget *m_lstSelected = nullptr;
    QPushButton *m_cmdUp = nullptr;
    QPushButton *m_cmdDOwn = nullptr;
    QLabel *m_lblItem = nullptr;
    QLabel *m_lblType = nullptr;
    QComboBox *m_cmbExtend = nullptr;
    QLineEdit *m_txtBetu = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QPushButton *m_cmdEnd = nullptr;
    QLabel *m_lblMsg = nullptr;
};
