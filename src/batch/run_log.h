#pragma once

#include <QDateTime>
#include <QString>

// --log FILE: one line for each run, appended in a single write, so that
// runs that end at the same time never mix their lines. Nine fields,
// tab-separated, UTF-8: the start (ISO 8601, local time with its offset),
// the seconds taken, the exit status, the rows, the bytes of the CSV file,
// the characters replaced with "?", the condition file, the CSV file, and the
// first line of the run's first message. A tab, a line break and a backslash
// inside a field are written as \t, \n (\r for a carriage return) and \\.
struct RunRecord {
    QDateTime start;
    double seconds = 0;
    int status = 0;
    qint64 rows = 0;
    qint64 bytes = 0;
    qint64 replaced = 0;
    QString conditionFile;
    QString csvFile;
    QString message;
};

QByteArray runLogLine(const RunRecord &record);

// Appends the line; the system's reason when it cannot, else empty.
QString appendRunLog(const QString &logPath, const RunRecord &record);
