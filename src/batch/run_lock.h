#pragma once

#include <QString>

// --lock: an exclusive flock on a file beside the CSV file (".NAME.lock"),
// held for the whole run, so that two runs that write one CSV file (one
// design started twice, or two designs) do not overlap. The file is made when
// missing and never removed: a run that removed it could let a third run lock
// a new file while the second still holds the old one.
class RunLock {
public:
    enum class State { Held, Busy, Failed };

    explicit RunLock(const QString &csvPath);
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    State state() const { return m_state; }
    const QString &path() const { return m_path; }
    const QString &errorString() const { return m_error; } // the system's reason, when Failed

private:
    QString m_path;
    int m_fd = -1;
    State m_state = State::Failed;
    QString m_error;
};
