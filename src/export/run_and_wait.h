#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class EventPump;

// How a waited-for program ended.
struct ProcessOutcome {
    bool started = false;
    bool crashed = false;  // ended by a signal
    bool stopped = false;  // ended because the caller asked it to
    int exitCode = -1;     // meaningful when started and not crashed
    QString errorOutput;   // what it wrote to stderr, as UTF-8 text

    bool succeeded() const { return started && !crashed && exitCode == 0; }
};

// Starts the program with its arguments (no shell in between, so blanks and
// quotes in an argument reach it unchanged) and returns once it has ended,
// letting window events run between polls so the windows stay responsive.
ProcessOutcome RunAndWait(const QString &program, const QStringList &arguments, EventPump &events);

// The same, and between polls `stop` is asked: when it says so, the program
// is sent SIGTERM and waited for, so that nothing it does outlives the wait.
// It stays in the caller's process group, so a terminal's Ctrl-C reaches it
// as well.
ProcessOutcome RunAndWait(const QString &program, const QStringList &arguments, EventPump &events,
                          const std::function<bool()> &stop);
