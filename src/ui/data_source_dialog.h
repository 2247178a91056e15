#pragma once

#include "designer/data_source_dialog_model.h"
#include "ui/background_wait.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
struct AppState;

// The data source dialog: a fixed, modal tool window that only its own
// buttons close. exec() returns once one of them did; the opener acts on
// result() (EndProgram: end the program at once).
//
// Its connects run off the window's thread: meanwhile the dialog paints, its
// controls are disabled, and a close box that the window manager shows gives
// the connect up (its connection is discarded) and counts as Close.
//
// Controls:
//   lblODBCname  connection string in use     txtDbname / cmdDbname    data source name / pick one
//   txtCsvname / cmdCsvName  CSV file name / pick one   cmdRead  load a condition file
//   cmdGo        connect                      cmdEnd   close        lblMsg  status line
class DataSourceDialog : public QDialog {
public:
    using Opener = DataSourceDialogModel::Opener;

    // loadConditionFile runs the condition file window modally to load a file.
    DataSourceDialog(AppState &app, Opener opener, DataSourceDialogModel::LoadConditionFile loadConditionFile,
             QWidget *parent = nullptr);

    // Shows the dialog modally and tells how it ended.
    static DataSourceDialogModel::Result run(AppState &app, Opener opener,
                                             DataSourceDialogModel::LoadConditionFile loadConditionFile,
                                             QWidget *parent = nullptr);

    DataSourceDialogModel::Outcome outcome() const { return m_model.outcome(); }
    DataSourceDialogModel::Result result() const { return m_model.result(); }

protected:
    void reject() override;

private:
    void buildWidgets();
    void connectEvents();
    // Shows the model's state, gives the focus it asks for, and closes when it is done.
    void render();

    AppState &m_app;
    ui::DialogServerWait *m_serverWait = nullptr; // the connect in progress, which the close box gives up
    DataSourceDialogModel m_model;
    DataSourceDialogModel::LoadConditionFile m_loadConditionFile;
    QPushButton *m_cmdRead = nullptr;
    QLabel *m_lblODBCname = nullptr;
    QPushButton *m_cmdDbname = nullptr;
    QLineEdit *m_txtDbname = nullptr;
    QLineEdit *m_txtCsvname = nullptr;
    QPushButton *m_cmdCsvName = nullptr;
    QPushButton *m_cmdGo = nullptr;
    QPushButton *m_cmdEnd = nullptr;
    QLabel *m_lblMsg = nullptr;
};
