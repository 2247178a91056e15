#pragma once

#include "condfile/condition_file_window.h"

#include <QDialog>

struct AppState;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace ui {
class FolderListControls;
}

// The condition file window: loads (app.conditionFileMode 1) or saves (2)
// condition files, and lists, deletes and copies them. It shows a
// ConditionFileWindowModel and forwards the user's actions to it.
class FrmRead : public QDialog {
    Q_OBJECT

public:
    explicit FrmRead(AppState &app, QWidget *parent = nullptr);

    // Shows the window modally in the mode the caller has put into
    // app.conditionFileMode; afterwards that field holds 1 or 2 after a load
    // or save, 0 when the user closed the window.
    static void run(AppState &app, QWidget *parent);

    // Fills the list again from the folder shown.
    void File_View();

    void reject() override;
    void done(int result) override;

private:
    void takeTypedText();
    void mirror();
    void mirrorList();
    void cmdDirMake_Click();

    AppState &m_app;
    ConditionFileWindowModel m_model;
    ui::FolderListControls *m_folders;
    QLabel *m_lblFile;
    QListWidget *m_lstDetail;
    QLineEdit *m_txtFile;
    QLineEdit *m_txtDetail;
    QPushButton *m_cmdGo;
    QLabel *m_lblMsg;
    bool m_mirroring = false;
};
