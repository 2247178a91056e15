#pragma once

#include "condfile/condition_file_dialog_model.h"
#include "ui/background_wait.h"

#include <QDialog>

struct AppState;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ui {
class FolderListControls;
}

// The condition file window: loads or saves condition files, and lists,
// deletes and copies them. It shows a ConditionFileDialogModel and forwards
// the user's actions to it.
//
// Controls:
//   drvDrive / dirDir   volume / folder lists   lstDetail  condition files with comments
//   txtFile / lblFile   file name / full path   txtDetail  comment saved with the file
//   cmdGo               load or save            cmdEnd     close
//   cmdDirMake          folder dialog           cmdDel / cmdCopy   delete / copy a file
//   lblMsg              status line
class ConditionFileDialog : public QDialog {
    Q_OBJECT

public:
    using Purpose = ConditionFileDialogModel::Purpose;
    using Outcome = ConditionFileDialogModel::Outcome;

    ConditionFileDialog(AppState &app, Purpose purpose, QWidget *parent = nullptr);

    // Shows the window modally to load a file; the design it loaded, nothing
    // when the user closed the window.
    static std::optional<LoadedDesign> load(AppState &app, QWidget *parent);
    // Shows the window modally to save app.design, which the caller has captured.
    static void save(AppState &app, QWidget *parent);

    Outcome outcome() const { return m_model.outcome(); }
    const std::optional<LoadedDesign> &loaded() const { return m_model.loaded(); }

    // Fills the list again from the folder shown.
    void listFiles();

    void reject() override;
    void done(int result) override;

private:

    void takeTypedText();
    void mirror();
    void mirrorList();
    void makeFolder();

    AppState &m_app;
    ui::DialogServerWait *m_serverWait = nullptr; // the connect in progress, which the close box gives up
    ConditionFileDialogModel m_model;
    ui::FolderListControls *m_folders;
    QLabel *m_lblFile;
    QListWidget *m_lstDetail;
    QLineEdit *m_txtFile;
    QLineEdit *m_txtDetail;
    QPushButton *m_cmdGo;
    QLabel *m_lblMsg;
    bool m_mirroring = false;
};
