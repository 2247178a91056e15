#pragma once

#include "db/db_error.h"
#include "db/odbc_handle.h"

#include <memory>

class Connection;

// A statement handle on a connection. When a disconnect has taken it away
// with its connection, it is forgotten rather than freed a second time.
class Statement {
public:
    static DbResult<Statement> allocate(Connection &connection);

    ~Statement() { forgetIfGone(); }
    Statement(Statement &&) noexcept = default;
    Statement &operator=(Statement &&other) noexcept
    {
        forgetIfGone();
        m_handle = std::move(other.m_handle);
        m_connection = std::move(other.m_connection);
        return *this;
    }

    void *handle() const { return m_handle.get(); }
    // Its connection has not been disconnected since it was made.
    bool alive() const { return !m_connection.expired(); }
    // The driver faulted: the handle is forgotten unfreed.
    void abandon() { m_handle.abandon(); }

private:
    Statement() = default;
    void forgetIfGone()
    {
        if (!alive())
            m_handle.abandon();
    }

    OdbcHandle m_handle{OdbcHandle::Kind::Statement};
    std::weak_ptr<void> m_connection;
};
