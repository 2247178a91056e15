#include "export/run_and_wait.h"

#include "export/run_seams.h"

#include <QProcess>

namespace {
// Long enough not to spin a core while the program works, short enough that
// the windows answer at once.
constexpr int kPollMilliseconds = 15;
// How long a program asked to stop has to end on its own.
constexpr int kStopGraceMilliseconds = 10000;
} // namespace

ProcessOutcome RunAndWait(const QString &program, const QStringList &arguments, EventPump &events)
{
    return RunAndWait(program, arguments, events, {});
}

ProcessOutcome RunAndWait(const QString &program, const QStringList &arguments, EventPump &events,
                          const std::function<bool()> &stop)
{
    ProcessOutcome outcome;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    outcome.started = process.waitForStarted(-1);
    if (!outcome.started) {
        events.yield();
        return outcome;
    }
    bool finished = false;
    do {
        finished = process.state() == QProcess::NotRunning || process.waitForFinished(kPollMilliseconds);
        events.yield();
        if (!finished && stop && stop()) {
            outcome.stopped = true;
            process.terminate();
            // A program that does not end on SIGTERM is not waited for for ever.
            if (!process.waitForFinished(kStopGraceMilliseconds)) {
                process.kill();
                process.waitForFinished(-1);
            }
            finished = true;
        }
    } while (!finished);
    outcome.crashed = process.exitStatus() == QProcess::CrashExit;
    outcome.exitCode = process.exitCode();
    outcome.errorOutput = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}
