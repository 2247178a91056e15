#include "batch/terminal_prompts.h"

#include "batch/exit_codes.h"
#include "batch/interrupt_watcher.h"
#include "batch/texts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// One line from the terminal, without echo when asked; nothing at the end of
// input. The terminal is left as it was found, an interrupt included.
std::optional<QString> readLine(bool echo, InterruptWatcher *watcher)
{
    // The watcher must not end the program while the echo is off.
    InterruptWatcher::Hold hold(watcher);
    termios saved {};
    const bool quiet = !echo && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    // The interrupts get in only while waiting for input: one that comes just
    // before the wait still ends it.
    sigset_t interrupts, open;
    InterruptWatcher::interruptSignals(interrupts);
    pthread_sigmask(SIG_BLOCK, &interrupts, &open);
    std::string line;
    bool ended = false;
    while (!InterruptWatcher::interrupted()) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (ppoll(&in, 1, nullptr, &open) < 0) {
            if (errno == EINTR)
                continue;
            ended = true;
            break;
        }
        char c;
        if (read(STDIN_FILENO, &c, 1) != 1) {
            ended = true;
            break;
        }
        if (c == '\n')
            break;
        line.push_back(c);
    }
    pthread_sigmask(SIG_SETMASK, &open, nullptr);
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputc('\n', stderr);
    }
    if (ended && line.empty())
        return std::nullopt;
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

bool isControl(QChar c)
{
    // Format characters include the bidirectional overrides, which reorder
    // what a terminal shows as surely as an escape sequence does.
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

} // namespace

QString terminalText(const QString &text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (QChar &c : line) {
        if (c != u'\n' && isControl(c))
            c = u'?';
    }
    return line;
}

QString shownPath(const QString &path)
{
    QString text = path;
    for (QChar &c : text) {
        if (isControl(c))
            c = u'?';
    }
    return text;
}

QString shownName(const QString &name)
{
    constexpr qsizetype kShownCharacters = 80;
    const QString text = shownPath(name.left(kShownCharacters));
    return name.size() > kShownCharacters ? text + u'…' : text;
}

namespace {
QString g_firstMessage;
}

const QString &firstPrintedMessage()
{
    return g_firstMessage;
}

void printError(const QString &text)
{
    if (g_firstMessage.isEmpty())
        g_firstMessage = text;
    const QByteArray bytes = terminalText(text).toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void TerminalPrompts::showMessage(const QString &text)
{
    printError(text);
}

Answer TerminalPrompts::askYesNo(const QString &)
{
    return replaceQuotes ? Answer::Yes : Answer::No;
}

Answer TerminalPrompts::askYesNoCancel(const QString &)
{
    return Answer::Cancel;
}

QString TerminalPrompts::chooseFile(const FileDialogRequest &)
{
    return {};
}

std::optional<QString> TerminalPrompts::chooseDataSource(const QList<DataSourceInfo> &)
{
    printError(texts::dataSourceMissing());
    return std::nullopt;
}

std::optional<Login> TerminalPrompts::askLogin(const LoginRequest &request)
{
    loginRequested = true;
    if (!isatty(STDIN_FILENO)) {
        printError(request.driverMessage);
        printError(texts::loginNeedsTerminal());
        return std::nullopt;
    }
    printError(request.driverMessage);
    // The place the password goes to, as the string and the data source's entry say.
    const QString where = request.destination.isEmpty() ? shownName(request.dataSource)
                                                        : texts::dataSourceAt().arg(shownName(request.dataSource), shownName(request.destination));
    std::fprintf(stderr, "%s", texts::userPrompt().arg(where, shownName(request.user)).toLocal8Bit().constData());
    std::fflush(stderr);
    const std::optional<QString> user = readLine(true, watcher);
    endIfInterrupted();
    if (!user)
        return std::nullopt;
    std::fprintf(stderr, "%s", texts::passwordPrompt().toLocal8Bit().constData());
    std::fflush(stderr);
    const std::optional<QString> password = readLine(false, watcher);
    endIfInterrupted();
    if (!password)
        return std::nullopt;
    return Login{user->isEmpty() ? request.user : *user, *password};
}

void TerminalPrompts::endProgram(const QString &message)
{
    printError(message);
    // Nothing is released: the process just ends, as the watcher's end does.
    // After an interrupt the end is the interrupt's, whatever failed on the way.
    std::fflush(nullptr);
    std::_Exit(InterruptWatcher::interrupted() ? kExitInterrupted : kExitRunFailed);
}

void TerminalPrompts::endIfInterrupted()
{
    if (InterruptWatcher::interrupted())
        ::endProgram(*this, texts::interrupted());
}
