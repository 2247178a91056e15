#pragma once

#include "common/data_source_info.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

// Everything that asks the user, or ends the program, goes through this seam:
// the program answers with real dialogs, torvel-batch with the terminal, and
// the tests with scripted answers.

enum class Answer { Ok, Yes, No, Cancel };

struct FileDialogRequest {
    QString title;
    QList<QPair<QString, QString>> filters; // description, pattern; the first one is preselected
    QString initialPath;
};

struct LoginRequest {
    QString dataSource;    // what the user is logging in to, for the dialog's caption
    QString destination;   // where the password goes: "host:port", a socket or a database file
    QString driverMessage; // why the driver refused, as it said it
    QString user;          // the user name to offer
};

struct Login {
    QString user;
    QString password;
};

class Prompts {
public:
    virtual ~Prompts() = default;

    virtual void showMessage(const QString &text) = 0;
    virtual Answer askYesNo(const QString &text) = 0;
    virtual Answer askYesNoCancel(const QString &text) = 0;

    // The chosen path, or an empty text when the user cancelled.
    virtual QString chooseFile(const FileDialogRequest &request) = 0;

    // The data source name picked, or nothing when the user cancelled.
    virtual std::optional<QString> chooseDataSource(const QList<DataSourceInfo> &sources) = 0;
    virtual std::optional<Login> askLogin(const LoginRequest &request) = 0;

    // Shows the message and ends the process at once: no settings written, no
    // disconnect. An implementation must not return; test doubles throw.
    virtual void endProgram(const QString &message) = 0;
};

// Calls Prompts::endProgram and guarantees that control never comes back.
// First the work registered through AtFatalEnd runs, newest first.
[[noreturn]] void endProgram(Prompts &prompts, const QString &message);

// The registered work alone, newest first, for a program that ends another
// way than through endProgram.
void runAtFatalEndWork();

// Work that must still be done when the program ends on a fatal error, which
// ends the process without unwinding: a file's last block, for one. The work
// is registered for as long as the object lives.
class AtFatalEnd {
public:
    explicit AtFatalEnd(std::function<void()> work);
    ~AtFatalEnd();
    AtFatalEnd(const AtFatalEnd &) = delete;
    AtFatalEnd &operator=(const AtFatalEnd &) = delete;

private:
    friend void runAtFatalEndWork();
    std::function<void()> m_work;
};
