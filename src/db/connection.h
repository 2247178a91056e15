#pragma once

#include "db/db_error.h"
#include "db/odbc_handle.h"

#include <QByteArray>

#include <memory>

class DriverWait;
class Environment;

// A connection handle on the environment, connected and disconnected any
// number of times. Statements made on it learn through liveness() when a
// disconnect has taken them away with it.
class Connection {
public:
    DbStatus allocate(Environment &environment);

    // SQLDriverConnect without prompting, with the login timeout (0: none);
    // the completed connection string, whole, however long.
    DbResult<QByteArray> driverConnect(const QByteArray &connectionString, int loginTimeoutSeconds, DriverWait *wait);

    // SQLDisconnect, result ignored: harmless when nothing is connected.
    void disconnect();
    void free();
    // The driver faulted: the handle is forgotten unfreed.
    void abandon();
    void swap(Connection &other);

    void *handle() const { return m_handle.get(); }
    explicit operator bool() const { return bool(m_handle); }

    // Alive until the next disconnect, free or abandon.
    std::weak_ptr<void> liveness() const { return m_alive; }

private:
    DbStatus connectOnce(const QByteArray &in, QByteArray &buffer, short &length, DriverWait *wait);

    OdbcHandle m_handle{OdbcHandle::Kind::Connection};
    std::shared_ptr<void> m_alive;
};
