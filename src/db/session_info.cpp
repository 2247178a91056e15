#include "db/odbc_call.h"
#include "db/odbc_session.h"

#include <sql.h>
#include <sqlext.h>

#include <climits>

namespace {

DriverCall connectionCall(void *connection)
{
    DriverCall call;
    call.connection = connection;
    return call;
}

} // namespace

DbResult<QByteArray> OdbcSession::infoText(unsigned short type)
{
    void *const connection = m_connection.handle();
    // A list such as SQL_KEYWORDS has any length: MariaDB reports the whole
    // length when the buffer is too small, while SQLite cuts the text to the
    // buffer and reports SQL_SUCCESS with the cut length. So a filled buffer
    // is read again in a larger one, up to what an SQLSMALLINT length allows.
    QByteArray buffer(256, '\0');
    for (;;) {
        SQLSMALLINT length = 0;
        DbStatus status = odbc_call::status(driverWait, connectionCall(connection), "SQLGetInfo", SQL_HANDLE_DBC, connection,
                                            SQLGetInfo, connection, SQLUSMALLINT(type), static_cast<SQLPOINTER>(buffer.data()),
                                            SQLSMALLINT(buffer.size()), &length);
        if (!status.ok())
            return status;
        if (length < buffer.size() - 1 || buffer.size() >= SHRT_MAX) {
            const qsizetype nul = buffer.indexOf('\0');
            return DbResult<QByteArray>(nul < 0 ? buffer : buffer.left(nul), std::move(status));
        }
        buffer = QByteArray(qMin<int>(SHRT_MAX, qMax(int(length) + 1, int(buffer.size()) * 2)), '\0');
    }
}

DbResult<quint32> OdbcSession::infoNumber(unsigned short type, bool small)
{
    void *const connection = m_connection.handle();
    SQLUINTEGER wide = 0;
    SQLUSMALLINT narrow = 0;
    SQLPOINTER value = small ? static_cast<SQLPOINTER>(&narrow) : static_cast<SQLPOINTER>(&wide);
    DbStatus status = odbc_call::status(driverWait, connectionCall(connection), "SQLGetInfo", SQL_HANDLE_DBC, connection,
                                        SQLGetInfo, connection, SQLUSMALLINT(type), value,
                                        SQLSMALLINT(small ? sizeof narrow : sizeof wide), static_cast<SQLSMALLINT *>(nullptr));
    if (!status.ok())
        return status;
    return DbResult<quint32>(small ? narrow : wide, std::move(status));
}

DbResult<QByteArray> OdbcSession::attributeText(int attribute)
{
    void *const connection = m_connection.handle();
    QByteArray buffer(1024, '\0');
    for (;;) {
        SQLINTEGER length = 0;
        DbStatus status = odbc_call::status(driverWait, connectionCall(connection), "SQLGetConnectAttr", SQL_HANDLE_DBC,
                                            connection, SQLGetConnectAttr, connection, SQLINTEGER(attribute),
                                            static_cast<SQLPOINTER>(buffer.data()), SQLINTEGER(buffer.size()), &length);
        if (!status.ok())
            return status;
        if (status.clean() || length < buffer.size() || buffer.size() >= (1 << 20)) {
            const qsizetype nul = buffer.indexOf('\0');
            return DbResult<QByteArray>(nul < 0 ? buffer : buffer.left(nul), std::move(status));
        }
        buffer = QByteArray(qMin<qsizetype>(1 << 20, qsizetype(length) + 1), '\0'); // cut short: again with room for it
    }
}
