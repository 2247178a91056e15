#pragma once

#include "common/prompts.h"

#include <QQueue>
#include <QStringList>

#include <stdexcept>

// What a test sees when the code under test ends the program.
struct ProgramEnded : std::runtime_error {
    explicit ProgramEnded(const QString &text)
        : std::runtime_error(text.toStdString()), message(text) {}
    QString message;
};

// Prompts answered from queues that the test fills beforehand; every message
// shown is recorded. An unexpected question fails loudly rather than guessing.
class ScriptedPrompts : public Prompts {
public:
    QStringList messages;                    // every text shown or asked, in order
    QQueue<Answer> answers;                  // for askYesNo / askYesNoCancel
    QQueue<QString> files;                   // for chooseFile ("" = cancel)
    QQueue<std::optional<QString>> dataSources;
    QQueue<std::optional<Login>> logins;
    QList<QList<DataSourceInfo>> offeredSources;
    QList<LoginRequest> loginRequests;
    QList<FileDialogRequest> fileRequests;

    void showMessage(const QString &text) override;
    Answer askYesNo(const QString &text) override;
    Answer askYesNoCancel(const QString &text) override;
    QString chooseFile(const FileDialogRequest &request) override;
    std::optional<QString> chooseDataSource(const QList<DataSourceInfo> &sources) override;
    std::optional<Login> askLogin(const LoginRequest &request) override;
    void endProgram(const QString &message) override;
};
