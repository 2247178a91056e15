#pragma once

#include "db/db_error.h"
#include "db/driver_fault.h"
#include "db/driver_wait.h"

#include <utility>

// The one way into an ODBC call that can wait on the server (connect,
// execute, fetch, SQLGetData, the catalog functions, SQLGetInfo,
// SQLGetConnectAttr, SQLMoreResults, closing a cursor): the wait is marked
// around the driver call alone, so that a watcher on another thread can
// cancel it (--timeout, a signal, the progress window, a close box) or give
// it up; once a call is given up, end() does not return, and nothing after
// the call runs on the thread. The outcome becomes a DbStatus only after the
// call has returned, and reads the driver's records only when there are any.
//
// scripts/check-layers.sh holds the sources to this: the waiting calls are
// passed to waited() as values and never called by name elsewhere, apart
// from the block and value readers that Cursor reaches through waited().
namespace odbc_call {

// function(arguments...) inside the wait; its result as it returned it.
// Without a watcher (the tests, the benchmarks) it is the plain call.
template <class Function, class... Arguments>
inline auto waited(DriverWait *wait, const DriverCall &call, Function &&function, Arguments &&...arguments)
{
    if (!wait)
        return function(std::forward<Arguments>(arguments)...);
    wait->begin(call);
    auto result = function(std::forward<Arguments>(arguments)...);
    wait->end();
    return result;
}

// The same for a call that returns an ODBC code: its DbStatus, with the
// records of the handle (of handleType) when it did not simply succeed.
template <class Function, class... Arguments>
inline DbStatus status(DriverWait *wait, const DriverCall &call, const char *operation, short handleType, void *handle,
                       Function &&function, Arguments &&...arguments)
{
    const short rc = waited(wait, call, std::forward<Function>(function), std::forward<Arguments>(arguments)...);
    return db_detail::statusOf(rc, operation, handleType, handle);
}

// function() under driver_fault's net: 0, or the signal the driver faulted
// with, after which the driver must never be called again.
template <class Function>
inline int guarded(Function &function)
{
    return driver_fault::run([](void *f) { (*static_cast<Function *>(f))(); }, &function);
}

} // namespace odbc_call
