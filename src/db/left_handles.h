#pragma once

#include <QList>

#include <atomic>
#include <memory>

// A connection, and statements on it, left to driver calls that have not
// come back: a call given up (a cancel that came too late, a close box), or
// a cancel still on its way to a statement. They belong to those calls
// alone: the session has forgotten them. Each such call, once its driver
// has returned, says so (leave()) on its own thread, touching nothing else;
// the last one frees the statements, then disconnects and frees the
// connection.
//
// Every set not yet freed is known process-wide, so that the environment is
// not freed under a call still in a driver (unixODBC refuses that with
// HY010, and the handle is lost anyway): the end of the process takes it.
class LeftHandles {
public:
    // users: how many calls are still in a driver with these handles.
    static std::shared_ptr<LeftHandles> take(void *connection, QList<void *> statements, int users);

    // One of the calls has come back; the last one frees the handles.
    void leave();

    // Some set is not freed yet.
    static bool anyPending();

    LeftHandles(void *connection, QList<void *> statements, int users);

private:
    void *m_connection;
    QList<void *> m_statements;
    std::atomic<int> m_users;
};
