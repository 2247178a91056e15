#pragma once

#include "common/prompts.h"

class QWidget;

// The program's prompts: modal message boxes, the file dialog, and the
// dialogs that stand in for the driver manager's data source and login
// prompts.
class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QString title) : m_title(std::move(title)) {}

    void showMessage(const QString &text) override;
    Answer askYesNo(const QString &text) override;
    Answer askYesNoCancel(const QString &text) override;
    QString chooseFile(const FileDialogRequest &request) override;
    std::optional<QString> chooseDataSource(const QList<DataSourceInfo> &sources) override;
    std::optional<Login> askLogin(const LoginRequest &request) override;
    void endProgram(const QString &message) override;

private:
    QString m_title;
};

// Message texts separate their lines with CR, as they always have.
QString displayText(const QString &message);

// The folder and file name a file dialog starts with: the path split at its
// last "/", the program folder when the path is empty.
struct FileDialogStart {
    QString folder;
    QString fileName;
};
FileDialogStart fileDialogStart(const QString &initialPath, const QString &programFolder);
