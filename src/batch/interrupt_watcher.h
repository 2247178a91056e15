#pragma once

#include "background/wait_slot.h"
#include "db/driver_wait.h"

#include <QString>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

// SIGINT, SIGTERM and SIGHUP stop torvel-batch, keeping the rows written; a
// call that waits on the server longer than --timeout allows is stopped the
// same way.
//
// Between driver calls the export sees the signal at its next row
// (interrupted(), through BatchSeams). A call that waits on the server is
// cancelled from the watcher's own thread (SQLCancel). When the driver has
// not come back half a second later (a stopped server; psqlODBC, whose cancel
// does nothing while it fetches) the watcher ends the program itself, after
// the work registered with AtFatalEnd, which cuts the CSV file at its last
// whole line.
//
// What the main thread must finish alone (a CSV file being written, a
// terminal without echo) it does inside a Hold: the watcher ends the program
// only while no Hold is in force, or while it holds the main thread inside a
// driver call (WaitSlot), where nothing of the run goes on.
class InterruptWatcher : public DriverWait {
public:
    // Installs the signal handlers and starts the watching thread.
    InterruptWatcher();
    ~InterruptWatcher() override;
    InterruptWatcher(const InterruptWatcher &) = delete;
    InterruptWatcher &operator=(const InterruptWatcher &) = delete;

    // One of the signals has come.
    static bool interrupted();
    // The signals the watcher takes, for a wait that lets them in on its own terms.
    static void interruptSignals(sigset_t &set);

    // Calls that wait on the server longer than this are cancelled; 0: no limit.
    void setTimeout(int seconds);
    int timeout() const { return int(m_timeoutMs.load() / 1000); }
    // A connect that lasts longer than this ends the program (status 3) when
    // the driver does not end it itself; 0: no limit.
    void setLoginTimeout(int seconds);
    // A call was cancelled for lasting longer than the timeout.
    bool timedOut() const { return m_timedOut; }
    QString timeoutMessage(bool connecting) const;

    // The main thread's work that the watcher must not cut short; nests.
    class Hold {
    public:
        explicit Hold(InterruptWatcher *watcher);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        InterruptWatcher *m_watcher;
    };

    void begin(const DriverCall &call) override;
    void end() override;

private:
    enum class Reason { Interrupt, Timeout };

    void watch();
    void react(Reason reason);
    // Ends the program when the main thread is held in a driver call or
    // outside every Hold; for an interrupt, true when it may go on.
    void endWhenFree(Reason reason, quint64 serial);
    // Waits for the wake-up pipe until the deadline (ms of the steady clock);
    // true when the canceller reported back.
    bool sleepUntil(qint64 deadline);
    [[noreturn]] void endHere(Reason reason, bool waiting, bool connecting);

    int m_pipe[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_timeoutMs{0};
    std::atomic<qint64> m_loginTimeoutMs{0};
    std::atomic<bool> m_timedOut{false};

    // Held by the main thread inside a Hold.
    std::timed_mutex m_gate;
    int m_holds = 0; // main thread only
    int m_depth = 0; // main thread only
    WaitSlot m_slot;
    // The wait the watcher times, and since when it has seen it (watcher only).
    quint64 m_timedSerial = 0;
    qint64 m_timedSince = 0;
};
