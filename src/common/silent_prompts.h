#pragma once

#include "common/prompts.h"

// Prompts for runs that no person watches (the window renderer, benchmarks):
// messages go to stderr, every question is answered "no" or cancelled, and
// the fatal path exits.
class SilentPrompts : public Prompts {
public:
    void showMessage(const QString &text) override;
    Answer askYesNo(const QString &text) override;
    Answer askYesNoCancel(const QString &text) override;
    QString chooseFile(const FileDialogRequest &request) override;
    std::optional<QString> chooseDataSource(const QList<DataSourceInfo> &sources) override;
    std::optional<Login> askLogin(const LoginRequest &request) override;
    void endProgram(const QString &message) override;
};
