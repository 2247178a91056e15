#include "db/connection.h"

#include "db/environment.h"
#include "db/odbc_call.h"

#include <sql.h>
#include <sqlext.h>

#include <climits>

namespace {

// Large enough for any completed string seen (PostgreSQL's is about 540
// bytes); a longer one is fetched again with the length the driver reports.
constexpr SQLSMALLINT kCompletedBufferSize = 4096;

} // namespace

DbStatus Connection::allocate(Environment &environment)
{
    m_alive.reset();
    const SQLRETURN rc = m_handle.allocate(environment.handle());
    if (!SQL_SUCCEEDED(rc))
        return db_detail::statusOf(rc, "SQLAllocHandle", SQL_HANDLE_ENV, environment.handle());
    m_alive = std::make_shared<int>(0);
    return {};
}

DbStatus Connection::connectOnce(const QByteArray &in, QByteArray &buffer, short &length, DriverWait *wait)
{
    SQLSMALLINT returned = 0;
    void *const handle = m_handle.get();
    DriverCall call;
    call.connection = handle;
    call.connecting = true;
    // Never a window handle: unixODBC takes it for its own prompt plugin and crashes.
    DbStatus status = odbc_call::status(wait, call, "SQLDriverConnect", SQL_HANDLE_DBC, handle, SQLDriverConnect, handle,
                                        nullptr, reinterpret_cast<SQLCHAR *>(const_cast<char *>(in.constData())),
                                        SQLSMALLINT(in.size()), reinterpret_cast<SQLCHAR *>(buffer.data()),
                                        SQLSMALLINT(buffer.size()), &returned, SQLUSMALLINT(SQL_DRIVER_NOPROMPT));
    length = returned;
    return status;
}

DbResult<QByteArray> Connection::driverConnect(const QByteArray &connectionString, int loginTimeoutSeconds, DriverWait *wait)
{
    QByteArray buffer(kCompletedBufferSize, '\0');
    short length = 0;
    // Set even when none is wanted: 0 lifts a timeout an earlier connect set.
    SQLSetConnectAttr(m_handle.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(qMax(0, loginTimeoutSeconds))), 0);
    DbStatus status = connectOnce(connectionString, buffer, length, wait);
    if (status.ok() && length >= buffer.size()) {
        // Cut short: connect again with room for the whole completed string.
        SQLDisconnect(m_handle.get());
        buffer = QByteArray(qMin<int>(length + 1, SHRT_MAX), '\0');
        status = connectOnce(connectionString, buffer, length, wait);
    }
    if (!status.ok())
        return status;
    m_alive = std::make_shared<int>(0); // statements of an earlier connection stay dead
    const qsizetype nul = buffer.indexOf('\0');
    return DbResult<QByteArray>(nul < 0 ? buffer : buffer.left(nul), status);
}

void Connection::disconnect()
{
    // The driver manager frees the connection's statements with it.
    m_alive = std::make_shared<int>(0);
    if (m_handle)
        SQLDisconnect(m_handle.get());
}

void Connection::free()
{
    m_alive.reset();
    m_handle.reset();
}

void Connection::abandon()
{
    m_alive.reset();
    m_handle.abandon();
}

void Connection::swap(Connection &other)
{
    m_handle.swap(other.m_handle);
    m_alive.swap(other.m_alive);
}
