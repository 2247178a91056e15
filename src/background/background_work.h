#pragma once

#include <atomic>
#include <functional>

class OdbcSession;

// The windows' hold on the database work in progress: the progress window's
// cancel and the designer's close box stop it through this. Whoever runs the
// work sets what a cancel does for as long as it runs.
class RunControl {
public:
    // Stops the work in progress; nothing when none runs.
    void cancel()
    {
        if (m_cancel)
            m_cancel();
    }
    bool busy() const { return bool(m_cancel); }

private:
    friend class BackgroundWork;
    std::function<void()> m_cancel;
};

// Database work on a thread of its own, while the calling thread's event loop
// keeps the windows painting and answering; the call returns when the work
// has ended.
//
// A cancel sets the work's `cancelled` flag, which the work looks at between
// rows, and asks the driver to stop the call it waits in (SQLCancel on its
// statement, from a thread of its own, since a cancel may wait on the network
// as well). A driver that honours it keeps the connection. One that has not
// come back half a second later (a stopped server; psqlODBC, which ignores a
// cancel while it fetches a block; any connect) is given up: the session
// forgets the connection the call runs on and takes a new handle (the
// caller connects again), and the worker, once its driver returns, frees
// that connection and its statement on its own thread (LeftHandles) and runs
// nothing else of the work.
class BackgroundWork {
public:
    // What a cancel does: ask the driver to stop, and give the call up only
    // when it does not (work whose partial result counts: an export); or give
    // the call up at once (work whose result nobody waits for any more: a
    // list for a window that closes).
    enum class Cancel { AskDriver, LeaveCall };

    struct Ending {
        bool abandoned = false;      // the work was given up inside the driver
        bool connectionBusy = false; // the session's connection went with the work: connect again
    };

    // work runs on the worker thread; for its time session.driverWait is the
    // worker's, so that the calls which wait on the server can be cancelled.
    // onAbandon runs on the calling thread when the work is given up, while
    // the worker waits in the driver and cannot go on: it finishes what the
    // work leaves behind (the CSV file at its last whole line).
    static Ending run(OdbcSession &session, RunControl &control,
                      std::function<void(const std::atomic<bool> &cancelled)> work,
                      const std::function<void()> &onAbandon, Cancel cancel = Cancel::AskDriver);
};
