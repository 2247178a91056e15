#include "db/dbms_traits.h"

#include "db/odbc_session.h"

#include <sql.h>
#include <sqlext.h>


namespace {

// A name that cannot be read is no known database's: dates are then written
// as the program writes them for any other, and backslashes in strings
// doubled, as for a database that may read them as escapes; a connection
// that cannot answer this fails its statement next anyway.
bool dbmsNameIs(OdbcSession &session, const char *expected)
{
    const DbResult<QByteArray> name = session.infoText(SQL_DBMS_NAME);
    return name.ok() && name.value() == expected;
}

} // namespace

bool keepsDatesAsIsoText(OdbcSession &session)
{
    return dbmsNameIs(session, "SQLite");
}

bool stringsKeepBackslashes(OdbcSession &session)
{
    return dbmsNameIs(session, "SQLite") || dbmsNameIs(session, "PostgreSQL");
}
