#pragma once

class QString;

// The drivers whose own options and quirks the program knows, recognised by
// the driver's file name (SQL_DRIVER_NAME): their options are the driver's,
// whatever database sits behind it.
enum class DriverKind { Other, SQLite, PsqlOdbc, MariaDb, FreeTds };

DriverKind driverKind(void *connection);

// The same before connecting: the library the string's DRIVER= names, or
// the Driver= of its data source's entry in odbc.ini; a driver's name is
// looked up in odbcinst.ini.
DriverKind driverKindOf(const QString &connectionString);
