#pragma once

#include "export/csv_format.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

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

struct Command {
    QString program;
    QStringList arguments;
};

// The programs that may open a CSV file, in the order they are tried: the
// command (its program and arguments split into words at blanks, double
// quotes grouping, the file appended as one more argument; empty: the
// document starter), then $VISUAL, then the text editors found on PATH.
// Where that program is LibreOffice (the command's, or the one the document
// starter hands CSV files to), it is told how the file is written, so that
// its import dialog neither asks nor guesses the character set; the
// document starter stays next in line.
QList<Command> csvOpeners(const QString &command, const QString &filePath,
                          csv_format::Encoding encoding = csv_format::Encoding::Cp932);

// LibreOffice's import options for a CSV file as the export writes it, as
// its --infilter argument takes them: comma, double quote, the character
// set written, from the first line, dates read the Japanese way, and
// numbers and dates recognised as the import dialog does by default.
QString libreOfficeCsvFilter(csv_format::Encoding encoding);

// Whether the program (a name or a path) is LibreOffice's.
bool isLibreOffice(const QString &program);

// The command the desktop's document starter runs for a CSV file: the Exec
// line of the application that `xdg-mime query default text/csv` names,
// without its field codes (%U and the like). Empty when there is none.
QStringList desktopCsvCommand();

// How long a started program must keep running to count as having opened
// the file. The document starter that finds nothing to open with ends well
// within it; a viewer stays open far longer.
constexpr int kOpenedAfterMs = 1500;

// Starts the commands one after the other until one has the file: one that
// cannot start, or that ends with a non-zero status within openedAfterMs
// (the document starter does when no program is set up for the file), hands
// on to the next; one that ends with status 0, or is still running after
// openedAfterMs, has opened it. How it ends later (the real xdg-open waits
// for the viewer and passes on its status) is no failure to open.
// `finished` hears once whether one opened it. Returns at once, with the
// object that lives until the last program it started has ended: the
// outcome comes through the event loop, and a program still running is left
// running when this program ends.
QObject *openWithFirst(const QList<Command> &commands, std::function<void(bool opened)> finished,
                       int openedAfterMs = kOpenedAfterMs);

} // namespace document_launch

// What the designer does after a run that wrote the CSV file named in its box
// (the box's text as it stands, in the given character set): opens it with
// the program of the settings, else with a text editor; when nothing opens
// it, the user is told, with the path.
void openCsvAfterRun(AppState &app, const QString &csvPath,
                     csv_format::Encoding encoding = csv_format::Encoding::Cp932);

// Opens the workbook the converter wrote with the document starter; when that
// fails, the user is told, with the path.
void openWorkbook(AppState &app, const QString &path);
