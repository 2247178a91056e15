#include "batch/terminal_prompts.h"

#include "batch/exit_codes.h"

#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

std::optional<QString> readLine(bool echo)
{
    termios saved {};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty && !echo) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    int c;
    bool any = false;
    while ((c = std::getchar()) != EOF && c != '\n') {
        line.push_back(char(c));
        any = true;
    }
    if (tty && !echo) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputc('\n', stderr);
    }
    if (!any && c == EOF)
        return std::nullopt;
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

} // namespace

void printError(const QString &text)
{
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QByteArray bytes = line.toLocal8Bit() + '\n';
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
    printError(QStringLiteral("接続文字列にデータソースがありません（--connection で指定してください）"));
    return std::nullopt;
}

std::optional<Login> TerminalPrompts::askLogin(const LoginRequest &request)
{
    loginRequested = true;
    if (!isatty(STDIN_FILENO)) {
        printError(request.driverMessage);
        printError(QStringLiteral("ログインが必要ですが、端末がないため入力できません"));
        return std::nullopt;
    }
    printError(request.driverMessage);
    std::fprintf(stderr, "%s", QStringLiteral("%1 のユーザー名 [%2]: ").arg(request.dataSource, request.user).toLocal8Bit().constData());
    std::fflush(stderr);
    const std::optional<QString> user = readLine(true);
    if (!user)
        return std::nullopt;
    std::fprintf(stderr, "%s", QStringLiteral("パスワード: ").toLocal8Bit().constData());
    std::fflush(stderr);
    const std::optional<QString> password = readLine(false);
    if (!password)
        return std::nullopt;
    return Login{user->isEmpty() ? request.user : *user, *password};
}

void TerminalPrompts::endProgram(const QString &message)
{
    printError(message);
    std::exit(kExitRunFailed);
}
