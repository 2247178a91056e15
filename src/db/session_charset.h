#pragma once

#include "common/connection_string.h"
#include "db/db_error.h"
#include "db/driver_kind.h"

#include <QString>

#include <optional>

class DriverWait;

// The statement, the names and the values travel as UTF-8, and a server must
// read them so: in a multibyte set such as cp932, sjis or gbk the last byte of
// a character and a closing quote or bracket read as one character, and a
// quoted name becomes SQL. Whatever the string or the data source's entry
// say, the session is asked for UTF-8 where the driver takes it in the string,
// and checked after connecting where the server can say what it reads.
namespace session_charset {

// What the string the driver is given gets at its end (the drivers read the
// string left to right, so it wins over the same key before it and over the
// data source's entry); nothing for a driver that has no such setting.
std::optional<connection_string::Attribute> utf8Request(DriverKind kind);

// After connecting, before any other statement: a failure naming the set the
// session reads in, when it is not UTF-8 (MariaDB: the client, connection and
// results sets; PostgreSQL: client_encoding). Drivers that cannot say, or
// speak UTF-8 always (SQLite), pass.
DbStatus checkUtf8(void *connection, DriverKind kind, DriverWait *wait);

} // namespace session_charset
