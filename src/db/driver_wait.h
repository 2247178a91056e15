#pragma once

// Told when the program is about to wait on the server inside a driver call,
// and when the call has returned: torvel-batch cancels such a wait from
// another thread when a signal comes or the wait lasts too long.
class DriverWait {
public:
    virtual ~DriverWait() = default;
    // statement: the ODBC statement handle a cancel would go to (null while
    // connecting); valid until end().
    virtual void begin(void *statement) = 0;
    virtual void end() = 0;
    // The statement is about to be freed. True when a cancel sent to it from
    // another thread may still be on its way: the handle is then left
    // unfreed, as a cancel on a freed handle reads freed memory.
    virtual bool keepsStatement(void *statement)
    {
        (void)statement;
        return false;
    }
};

// One such call, from begin() to end().
class DriverWaitScope {
public:
    DriverWaitScope(DriverWait *wait, void *statement) : m_wait(wait)
    {
        if (m_wait)
            m_wait->begin(statement);
    }
    ~DriverWaitScope()
    {
        if (m_wait)
            m_wait->end();
    }
    DriverWaitScope(const DriverWaitScope &) = delete;
    DriverWaitScope &operator=(const DriverWaitScope &) = delete;

private:
    DriverWait *m_wait;
};
