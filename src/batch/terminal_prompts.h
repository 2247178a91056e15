#pragma once

#include "common/prompts.h"

class InterruptWatcher;

// Prompts for a run without windows: messages go to stderr, the quote
// question is answered by --quotes, and a login is read from the terminal
// when there is one; an interrupt while it is read ends the program.
class TerminalPrompts : public Prompts {
public:
    bool replaceQuotes = false;
    bool loginRequested = false; // a login was needed
    InterruptWatcher *watcher = nullptr;

    void showMessage(const QString &text) override;
    Answer askYesNo(const QString &text) override;
    Answer askYesNoCancel(const QString &text) override;
    QString chooseFile(const FileDialogRequest &request) override;
    std::optional<QString> chooseDataSource(const QList<DataSourceInfo> &sources) override;
    std::optional<Login> askLogin(const LoginRequest &request) override;
    void endProgram(const QString &message) override;

private:
    void endIfInterrupted();
};

// Prints one line of the program's text on stderr (a message's CRs become
// line breaks, other control characters "?", see terminalText).
void printError(const QString &text);
// The first text printError printed, as it was given; empty when none.
const QString &firstPrintedMessage();

// Text as it may go to a terminal: line breaks stay (CR becomes LF), every
// other control or format character, an escape sequence's ESC among them,
// becomes "?".
QString terminalText(const QString &text);

// A path inside a line: no control characters at all, line breaks included.
QString shownPath(const QString &path);
// A name from elsewhere inside a line: as a path, and not more than a line's worth.
QString shownName(const QString &name);
