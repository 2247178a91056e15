#pragma once

// One driver call that may wait on the server, as the thread making it
// describes it to whoever watches it from another thread.
struct DriverCall {
    void *statement = nullptr;  // where a cancel goes; null: nothing to cancel (a connect, an information call)
    void *connection = nullptr; // the connection the call runs on
    bool connecting = false;    // SQLDriverConnect: bounded by the login timeout
    // SQLCancel may go to the statement while the call runs. Not on the
    // SQLite driver: its SQLCancel closes the statement's result as well,
    // freeing what the running call still reads; its calls are only given up.
    bool cancellable = false;
};

// Told when the program is about to wait on the server inside a driver call,
// and when the call has returned: torvel-batch cancels such a wait from
// another thread when a signal comes or the wait lasts too long; the
// designer's worker threads cancel it or give it up.
//
// Only odbc_call::waited (db/odbc_call.h) calls begin() and end(), right
// around the driver call and nothing else: whoever watches may decide, while
// the call runs, that nothing after it may run on this thread, and end() then
// never returns.
class DriverWait {
public:
    virtual ~DriverWait() = default;
    // The handles in call stay valid until end().
    virtual void begin(const DriverCall &call) = 0;
    virtual void end() = 0;
    // The statement is about to be freed. True when a cancel sent to it from
    // another thread may still be on its way: the handle is then left
    // unfreed to the watcher, as a cancel on a freed handle reads freed memory.
    virtual bool keepsStatement(void *statement)
    {
        (void)statement;
        return false;
    }
};
