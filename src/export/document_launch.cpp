#include "export/document_launch.h"

#include "core/app_state.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace document_launch {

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

bool startDetached(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

bool openDocument(const QString &path)
{
    return startDetached(kDocumentStarter, {path});
}

bool openInTextEditor(const QString &path)
{
    for (const QString &editor : textEditors()) {
        const QString found = QStandardPaths::findExecutable(editor);
        if (!found.isEmpty() && startDetached(found, {path}))
            return true;
    }
    return false;
}

bool openWithCommand(const QString &command, const QString &filePath)
{
    QStringList words = QProcess::splitCommand(command);
    bool started = false;
    if (words.isEmpty()) {
        started = openDocument(filePath);
    } else {
        const QString program = words.takeFirst();
        started = startDetached(program, words << filePath);
    }
    return started || openInTextEditor(filePath);
}

} // namespace document_launch

void openCsvAfterRun(AppState &app, const QString &csvPath)
{
    // The export writes the name as it stands, blanks around it included; the
    // trimmed name is the classic reading of the box and serves when no such
    // file exists.
    const QString written = QFileInfo::exists(csvPath) ? csvPath : csvPath.trimmed();
    document_launch::openWithCommand(app.settings.excelCommand, written);
}
