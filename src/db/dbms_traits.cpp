#include "db/dbms_traits.h"

#include "db/odbc_session.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace {

bool dbmsNameIs(OdbcSession &session, const char *expected)
{
    char name[64] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(session.connectionHandle(), SQL_DBMS_NAME, name, SQLSMALLINT(sizeof name), &length)))
        return false;
    return std::strcmp(name, expected) == 0;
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
