#pragma once

// torvel-batch's exit status.
enum BatchExit : int {
    kExitWritten = 0,
    kExitNoRows = 1,
    kExitUsage = 2,         // bad usage, the condition file is unreadable or not one, or the connection file is refused
    kExitConnection = 3,    // connection failed, or timed out (--timeout)
    kExitNoTable = 4,       // the design's table, or a column its conditions, sort keys or grouping use, is not in the data source
    kExitInvalid = 5,       // the design does not pass the checks
    kExitRunFailed = 6,     // the statement, a fetch, creating the CSV file or a write failed, or timed out; --unmappable fail
    kExitConversion = 7,    // --convert: the converter failed
    kExitTooFewRows = 8,    // --min-rows: fewer rows; the previous CSV file stays
    kExitInterrupted = 9,   // SIGINT, SIGTERM or SIGHUP
    kExitLocked = 10,       // --lock: another run holds the CSV file's lock; nothing was written
};
