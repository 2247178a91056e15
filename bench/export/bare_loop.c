/* The reference loop for the export benchmark: the least an ODBC 2 program
 * can do to turn a result set into lines of text.
 *
 *   bare_loop CONNECTION-STRING STATEMENT OUTPUT-FILE
 *
 * Per row: SQLFetch, then SQLGetData(SQL_C_CHAR) per column into a 256-byte
 * buffer; the values go out comma-separated with CR LF through fwrite. No
 * quoting, no conversion: a NULL is an empty field, and a value longer than
 * the buffer is written piece by piece as the driver hands it over. The
 * column names make the first line, as torvel-batch writes a header. Prints
 * the number of rows written on stdout.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sql.h>
#include <sqlext.h>

static void fail(const char *what, HENV env, HDBC dbc, HSTMT stmt)
{
    SQLCHAR state[6] = {0};
    SQLCHAR text[1024] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    fprintf(stderr, "bare_loop: %s failed\n", what);
    while (SQLError(env, dbc, stmt, state, &native, text, (SQLSMALLINT)sizeof text, &length) == SQL_SUCCESS)
        fprintf(stderr, "  [%s] %s\n", (const char *)state, (const char *)text);
    exit(1);
}

int main(int argc, char **argv)
{
    HENV env = SQL_NULL_HENV;
    HDBC dbc = SQL_NULL_HDBC;
    HSTMT stmt = SQL_NULL_HSTMT;
    SQLCHAR completed[4096];
    SQLSMALLINT completedLength = 0;
    SQLSMALLINT columns = 0;
    SQLRETURN rc;
    char buffer[256];
    long rows = 0;
    FILE *out;

    if (argc != 4) {
        fputs("usage: bare_loop CONNECTION-STRING STATEMENT OUTPUT-FILE\n", stderr);
        return 2;
    }

    if (SQLAllocEnv(&env) != SQL_SUCCESS)
        fail("SQLAllocEnv", env, dbc, stmt);
    if (SQLAllocConnect(env, &dbc) != SQL_SUCCESS)
        fail("SQLAllocConnect", env, dbc, stmt);
    /* No window handle: unixODBC would take it for its GUI plugin's structure. */
    rc = SQLDriverConnect(dbc, NULL, (SQLCHAR *)argv[1], SQL_NTS, completed, (SQLSMALLINT)sizeof completed,
                          &completedLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
        fail("SQLDriverConnect", env, dbc, stmt);
    if (SQLAllocStmt(dbc, &stmt) != SQL_SUCCESS)
        fail("SQLAllocStmt", env, dbc, stmt);
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR *)argv[2], SQL_NTS)))
        fail("SQLExecDirect", env, dbc, stmt);
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt, &columns)) || columns < 1)
        fail("SQLNumResultCols", env, dbc, stmt);

    out = fopen(argv[3], "wb");
    if (!out) {
        perror(argv[3]);
        return 1;
    }

    for (SQLUSMALLINT column = 1; column <= (SQLUSMALLINT)columns; ++column) {
        SQLCHAR name[256] = {0};
        SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeCol(stmt, column, name, (SQLSMALLINT)sizeof name, &nameLength, &type, &size,
                                          &scale, &nullable)))
            fail("SQLDescribeCol", env, dbc, stmt);
        if (column > 1)
            fwrite(",", 1, 1, out);
        fwrite(name, 1, strlen((const char *)name), out);
    }
    fwrite("\r\n", 1, 2, out);

    for (;;) {
        rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail("SQLFetch", env, dbc, stmt);
        for (SQLUSMALLINT column = 1; column <= (SQLUSMALLINT)columns; ++column) {
            if (column > 1)
                fwrite(",", 1, 1, out);
            for (;;) {
                SQLLEN indicator = 0;
                rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, (SQLLEN)sizeof buffer, &indicator);
                if (rc == SQL_NO_DATA)
                    break;
                if (!SQL_SUCCEEDED(rc))
                    fail("SQLGetData", env, dbc, stmt);
                if (indicator == SQL_NULL_DATA)
                    break;
                if (rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator >= (SQLLEN)sizeof buffer)) {
                    fwrite(buffer, 1, sizeof buffer - 1, out); /* a piece: the rest follows */
                    continue;
                }
                fwrite(buffer, 1, (size_t)indicator, out);
                break;
            }
        }
        fwrite("\r\n", 1, 2, out);
        ++rows;
    }

    if (fclose(out) != 0) {
        perror(argv[3]);
        return 1;
    }
    SQLFreeStmt(stmt, SQL_DROP);
    SQLDisconnect(dbc);
    SQLFreeConnect(dbc);
    SQLFreeEnv(env);
    printf("%ld\n", rows);
    return 0;
}
