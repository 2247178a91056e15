#pragma once

#include "db/driver_wait.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <mutex>

// The driver calls one thread makes, as a thread that watches them sees
// them. The calling thread marks each wait with a few atomic operations,
// cheap enough for every value it reads. The watcher may hold a wait it sees
// (seize): the calling thread then cannot leave that wait until the watcher
// lets it go, so the watcher can send a cancel to the call's statement, or
// take its handles over, knowing that nothing after the call runs meanwhile.
class WaitSlot {
public:
    // The calling thread, around the driver call.
    void enter(const DriverCall &call);
    // Waits while a watcher holds the wait; true when the watcher gave the
    // call up, after which nothing of what called may run on.
    bool leave();

    // The watcher. The wait in progress (0: none) and its serial, which a
    // new wait changes.
    struct Seen {
        quint64 serial = 0;
        bool waiting = false;
    };
    Seen look() const;
    // Holds the wait `serial` when it is still in progress.
    bool seize(quint64 serial);
    // What the call waits on; exactly so only while held (before, the fields
    // of a call may mix with the next one's).
    DriverCall call() const;
    // Lets the held wait go: on with its call, or given up.
    void release(bool givenUp);

private:
    enum State : quint64 { Idle = 0, Waiting = 1, Held = 2, GivenUp = 3 };
    static quint64 word(quint64 serial, State state) { return serial << 2 | state; }

    std::atomic<quint64> m_word{0};
    std::atomic<void *> m_statement{nullptr};
    std::atomic<void *> m_connection{nullptr};
    std::atomic<bool> m_connecting{false};
    std::atomic<bool> m_cancellable{false};
    quint64 m_serial = 0; // calling thread only
    std::mutex m_mutex;
    std::condition_variable m_released;
};
