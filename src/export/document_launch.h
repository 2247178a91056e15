#pragma once

#include <QString>
#include <QStringList>

struct AppState;

// Opening documents with other programs, which are started and left running.
// Nothing here goes through a shell: a path is always one argument, blanks
// and quotes in it included.
namespace document_launch {

// The desktop's document starter.
inline const QString kDocumentStarter = QStringLiteral("xdg-open");

// Plain-text editors, the most common desktops' first; the document starter
// closes the list for desktops that have none of them.
const QStringList &textEditors();

// Starts the program, not waited for. False when it could not be started.
bool startDetached(const QString &program, const QStringList &arguments);

// Opens the path with the document starter.
bool openDocument(const QString &path);

// Opens the path with the first text editor found on PATH.
bool openInTextEditor(const QString &path);

// Opens the file with the command: its program and arguments split into
// words at blanks, double quotes grouping (QProcess::splitCommand), the file
// appended as one more argument. An empty command means the document
// starter. When nothing could be started, the file goes to a text editor.
// False when even that failed.
bool openWithCommand(const QString &command, const QString &filePath);

} // namespace document_launch

// What the designer does after a run that wrote the CSV file named in its box
// (the box's text as it stands): opens it with the program of the settings.
void openCsvAfterRun(AppState &app, const QString &csvPath);
