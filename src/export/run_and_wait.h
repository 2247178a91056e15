#pragma once

#include <QString>
#include <QStringList>

class EventPump;

// How a waited-for program ended.
struct ProcessOutcome {
    bool started = false;
    bool crashed = false;  // ended by a signal
    int exitCode = -1;     // meaningful when started and not crashed
    QString errorOutput;   // what it wrote to stderr, as UTF-8 text

    bool succeeded() const { return started && !crashed && exitCode == 0; }
};

// Starts the program with its arguments (no shell in between, so blanks and
// quotes in an argument reach it unchanged) and returns once it has ended,
// letting window events run between polls so the windows stay responsive.
ProcessOutcome RunAndWait(const QString &program, const QStringList &arguments, EventPump &events);
