#pragma once

#include "core/query_design.h"
#include "core/settings.h"

#include <QByteArray>
#include <QString>

// Condition files (*.tvd): one design with the settings that belong to it, as
// lines from "[TORVEL FOR ODBC START]" to "[TORVEL FOR ODBC END]"; CP932, or
// UTF-8 behind a byte-order mark when a text does not fit CP932.
// Settings the file does not carry (workFolder, exportRowLimit, converterPath,
// excelCommand) are never touched.

// 0 written; -1 the file cannot be opened for writing, or the writing failed
// (the file at that path is then as it was). The file is replaced whole.
// The connection string is stored without its password.
qint16 WriteConditionFile(const QString &path, const QueryDesign &design, const Settings &settings);

// A design with its settings takes a few KB; these bound what a file from
// elsewhere may cost to read.
inline constexpr qint64 kMaxConditionFileBytes = 16 * 1024 * 1024;
inline constexpr qsizetype kMaxConditionLineBytes = 1024 * 1024;

// A CSV file name read from a condition file names the file a run replaces:
// it must end in .csv or .txt, in any case, and must not be a symbolic link.
// An empty name names no file and passes. Names the user gives are not checked.
bool acceptableCsvName(const QString &name);

// What the user is told when ReadConditionFile gives -1, -2 or -3.
QString conditionFileReadMessage(qint16 result);

// 0 read; -1 the file cannot be opened or is no regular file (a pipe or a
// device is never opened for reading); -2 the first line is not the start
// marker (checked before the rest is read); -3 the file or one of its lines
// is larger than the bounds above. After -1, -2 or -3 nothing has changed;
// after 0 every section met in the file has been applied and the rest kept
// as it was, and `complete` (when given) tells whether the end marker was met.
qint16 ReadConditionFile(const QString &path, QueryDesign &design, Settings &settings, bool *complete = nullptr);

// The whole file as WriteConditionFile writes it.
QByteArray conditionFileBytes(const QueryDesign &design, const Settings &settings);

// What ReadConditionFile does with the file's contents; 0 or -2.
qint16 readConditionBytes(const QByteArray &bytes, QueryDesign &design, Settings &settings, bool *complete = nullptr);
