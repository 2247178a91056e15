#pragma once

#include "db/db_error.h"
#include "db/odbc_handle.h"

// The ODBC environment, an ODBC 3 one.
class Environment {
public:
    // Allocates the environment and declares ODBC 3 behaviour on it.
    DbStatus open();
    void close() { m_handle.reset(); }
    // The driver faulted: nothing may call it again, not even to free.
    void abandon() { m_handle.abandon(); }

    void *handle() const { return m_handle.get(); }
    explicit operator bool() const { return bool(m_handle); }

private:
    OdbcHandle m_handle{OdbcHandle::Kind::Environment};
};
