#include "export/document_launch.h"

#include "common/prompts.h"
#include "core/app_state.h"
#include "export/texts.h"

#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

namespace document_launch {
namespace {

// Lives while its programs are tried and while the one that has the file
// runs. A program that keeps running keeps it alive; when this program ends
// first, nothing destroys it, and so nothing kills that program.
class LaunchChain : public QObject {
public:
    LaunchChain(const QList<Command> &commands, std::function<void(bool)> finished, int openedAfterMs)
        : m_commands(commands), m_finished(std::move(finished)), m_openedAfterMs(openedAfterMs)
    {
    }

    void next()
    {
        if (m_commands.isEmpty()) {
            report(false);
            deleteLater();
            return;
        }
        const Command command = m_commands.takeFirst();
        auto *process = new QProcess(this);
        process->setProgram(command.program);
        process->setArguments(command.arguments);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        connect(process, &QProcess::started, this, [this, process] {
            QTimer::singleShot(m_openedAfterMs, process, [this, process] {
                if (process->state() == QProcess::Running)
                    report(true);
            });
        });
        connect(process, &QProcess::finished, this, [this, process](int exitCode, QProcess::ExitStatus status) {
            process->deleteLater();
            if (m_reported) {
                deleteLater();
            } else if (status == QProcess::NormalExit && exitCode == 0) {
                report(true);
                deleteLater();
            } else {
                next();
            }
        });
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return; // a crash also ends in finished()
            process->deleteLater();
            next();
        });
        process->start();
    }

private:
    void report(bool opened)
    {
        if (m_reported)
            return;
        m_reported = true;
        if (m_finished)
            m_finished(opened);
    }

    QList<Command> m_commands;
    std::function<void(bool)> m_finished;
    int m_openedAfterMs;
    bool m_reported = false;
};

Command commandFor(const QString &line, const QString &filePath)
{
    QStringList words = QProcess::splitCommand(line);
    if (words.isEmpty())
        return {};
    const QString program = words.takeFirst();
    return {program, words << filePath};
}

} // namespace

const QStringList &textEditors()
{
    static const QStringList editors{
        QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"),    QStringLiteral("kate"),
        QStringLiteral("kwrite"),            QStringLiteral("mousepad"), QStringLiteral("xed"),
        QStringLiteral("pluma"),             QStringLiteral("featherpad"), QStringLiteral("leafpad"),
        QStringLiteral("geany"),             kDocumentStarter,
    };
    return editors;
}

QList<Command> csvOpeners(const QString &command, const QString &filePath)
{
    QList<Command> openers;
    const Command configured = commandFor(command, filePath);
    openers << (configured.program.isEmpty() ? Command{kDocumentStarter, {filePath}} : configured);
    const Command visual = commandFor(qEnvironmentVariable("VISUAL"), filePath);
    if (!visual.program.isEmpty())
        openers << visual;
    QSet<QString> tried;
    for (const Command &c : std::as_const(openers))
        tried << QFileInfo(c.program).fileName();
    for (const QString &editor : textEditors()) {
        const QString found = QStandardPaths::findExecutable(editor);
        if (!found.isEmpty() && !tried.contains(editor))
            openers << Command{found, {filePath}};
    }
    return openers;
}

QObject *openWithFirst(const QList<Command> &commands, std::function<void(bool opened)> finished, int openedAfterMs)
{
    auto *chain = new LaunchChain(commands, std::move(finished), openedAfterMs);
    chain->next();
    return chain;
}

} // namespace document_launch

namespace {

std::function<void(bool)> tellWhenNothingOpens(AppState &app, const QString &path)
{
    return [&app, path](bool opened) {
        if (!opened)
            app.prompts.showMessage(texts::nothingOpensFile() + u'\r' + path);
    };
}

} // namespace

void openCsvAfterRun(AppState &app, const QString &csvPath)
{
    // The export writes the name as it stands, blanks around it included; the
    // trimmed name is the classic reading of the box and serves when no such
    // file exists.
    const QString written = QFileInfo(QFileInfo::exists(csvPath) ? csvPath : csvPath.trimmed()).absoluteFilePath();
    document_launch::openWithFirst(document_launch::csvOpeners(app.settings.excelCommand, written),
                                   tellWhenNothingOpens(app, written));
}

void openWorkbook(AppState &app, const QString &path)
{
    document_launch::openWithFirst({{document_launch::kDocumentStarter, {path}}}, tellWhenNothingOpens(app, path));
}
