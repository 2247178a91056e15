#pragma once

#include "db/driver_wait.h"
#include "db/odbc_session.h"

// Learns the statement handle of a cursor as the session tells its calls
// to the driver, so that a test can look at what the driver made of it or
// break it under the cursor. Watches for as long as it lives.
class StatementWatch : public DriverWait {
public:
    explicit StatementWatch(OdbcSession &session) : m_session(session), m_previous(session.driverWait)
    {
        m_session.driverWait = this;
    }
    ~StatementWatch() override { m_session.driverWait = m_previous; }
    StatementWatch(const StatementWatch &) = delete;
    StatementWatch &operator=(const StatementWatch &) = delete;

    void begin(const DriverCall &call) override
    {
        if (call.statement)
            m_statement = call.statement;
    }
    void end() override {}

    // The handle of the last call that had one.
    void *statement() const { return m_statement; }

private:
    OdbcSession &m_session;
    DriverWait *m_previous;
    void *m_statement = nullptr;
};
