#pragma once

#include <QString>

// ODBC SQL type codes as the designer classifies columns.
namespace type_codes {

enum class TypeClass { None, Text, Numeric, DateTime };

// The code as the program keeps it: an ODBC 3 environment reports the
// date/time types as 91-93, which are the types the program knows as 9-11.
qint16 fromDriver(qint16 code);

// MariaDB reports its wide character types (-8, -9) and an ODBC 3 environment
// its date/time types (91-93); they are the same types as 1, 12 and 9-11.
// Long text (-1, and MariaDB's wide -10) is what SQLite and MariaDB report for
// TEXT and psqlODBC for every "text" column: its values are compared, quoted
// and written like VARCHAR ones, so it counts as 12.
qint16 normalise(qint16 code);

// The label the windows show for a code; empty for codes without one.
QString label(qint16 code);

TypeClass typeClass(qint16 code);

} // namespace type_codes
