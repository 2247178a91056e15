#pragma once

#include <QString>

#include <optional>

// The SQLite, PostgreSQL and MariaDB drivers read a whole result into memory
// unless told otherwise: some 330 MB for a million rows. The program asks
// them to step through it instead (SQLite's StepAPI), to read it through a
// server-side cursor in batches (psqlODBC's UseDeclareFetch and Fetch) or to
// stream it (MariaDB Connector/ODBC's NO_CACHE with FORWARDONLY, from 3.1.17
// on), unless the data source sets the option itself, to either value. The
// stored connection string never carries what the program adds.
namespace streamed_results {

// The rows a server-side cursor takes at a time when the data source does
// not say: psqlODBC's own default of 100 costs 1.45 times the time.
constexpr qint32 kServerBatchRows = 1000;

// The DSN= of a connection string; empty when it names none.
QString dataSourceOf(const QString &connectionString);

// True when the data source's entry in odbc.ini sets the key, to any value.
bool dataSourceSets(const QString &dataSource, const char *key);

// Whether a MariaDB Connector/ODBC of this SQL_DRIVER_VER ("03.01.0017")
// streams on request: 3.1.17 and later. Anything that is not three groups
// of digits is taken for an older one.
bool mariaDbStreams(const QString &driverVersion);

// For MariaDB Connector/ODBC, which reads its options only when it connects:
// the string to connect with again for streaming, or nothing when the
// connection string or the data source says anything about it (NO_CACHE,
// STREAMRS, FORWARDONLY, or OPTION, which holds them as bits). Streaming holds the
// connection while a result is open: any other statement, catalog call or
// row count on it first reads the rest of that result into memory.
std::optional<QString> mariaDbStreamingConnection(const QString &completed);

// For the SQLite driver, which reads StepAPI only when it connects: the
// string to connect with again for stepping, or nothing when the connection
// string or the data source has set StepAPI. Its completed string shows
// "StepAPI=" with what was set, empty when nothing was.
std::optional<QString> steppingConnection(const QString &completed);

// For psqlODBC, on the live connection: a server-side cursor, with the data
// source's Fetch or kServerBatchRows, unless the data source sets
// UseDeclareFetch. The completed string would say UseDeclareFetch=0 whether
// or not anyone set it, so only the data source's entry counts.
void askServerCursor(void *connection, const QString &completed);

} // namespace streamed_results
