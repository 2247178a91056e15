#pragma once

#include "condfile/folder_dialog_model.h"

#include <QDialog>

struct AppState;
class QLabel;
class QLineEdit;

namespace ui {
class FolderListControls;
}

// The folder creation dialog, opened by the condition file window; it leaves
// its outcome in app.settings.workFolder.
//
// Controls:
//   drvDrive / dirDir  volume / folder lists   txtDir  new folder's name
//   cmdGo              make the folder         cmdEnd  close   lblMsg  status line
class FolderDialog : public QDialog {
    Q_OBJECT

public:
    explicit FolderDialog(AppState &app, QWidget *parent = nullptr);

    void reject() override;

private:
    void mirror();
    void confirm();

    FolderDialogModel m_model;
    ui::FolderListControls *m_folders;
    QLineEdit *m_txtDir;
    QLabel *m_lblMsg;
};
