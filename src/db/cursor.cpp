#include "db/cursor.h"

#include "common/codec.h"
#include "db/driver_fault.h"
#include "db/odbc_session.h"
#include "db/row_block.h"

#include <sql.h>
#include <sqlext.h>

Cursor::Cursor(Statement statement, OdbcSession &session) : m_statement(std::move(statement)), m_session(&session) {}

Cursor::Cursor(Cursor &&other) noexcept = default;

Cursor::~Cursor()
{
    // The buffers go before the handle; a handle the driver manager freed
    // with its connection is not touched.
    if (m_block && !m_statement.alive())
        m_block->abandon();
    m_block.reset();
    if (m_statement.handle() && m_session->driverWait && m_session->driverWait->keepsStatement(m_statement.handle()))
        m_statement.abandon();
}

DbStatus Cursor::statusOf(short rc, const char *operation) const
{
    return db_detail::statusOf(rc, operation, SQL_HANDLE_STMT, m_statement.handle());
}

void Cursor::fetchInBlocks(qint32 rowsWanted)
{
    auto block = std::make_unique<RowBlock>();
    if (block->bind(m_session->connectionHandle(), m_statement.handle(), rowsWanted))
        m_block = std::move(block);
}

DbStatus Cursor::execute(const QString &statement)
{
    QByteArray bytes = codec::toOdbc(statement);
    DriverWaitScope waiting(m_session->driverWait, m_statement.handle());
    return statusOf(SQLExecDirect(m_statement.handle(), reinterpret_cast<SQLCHAR *>(bytes.data()), SQLINTEGER(bytes.size())),
                    "SQLExecDirect");
}

DbStatus Cursor::tables()
{
    return statusOf(SQLTables(m_statement.handle(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), "SQLTables");
}

DbStatus Cursor::columns(const QByteArray &ownerPattern, const QByteArray &tablePattern)
{
    auto text = [](const QByteArray &bytes) { return reinterpret_cast<SQLCHAR *>(const_cast<char *>(bytes.constData())); };
    return statusOf(SQLColumns(m_statement.handle(), nullptr, 0,
                               ownerPattern.isEmpty() ? nullptr : text(ownerPattern), SQLSMALLINT(ownerPattern.size()),
                               text(tablePattern), SQLSMALLINT(tablePattern.size()), nullptr, 0),
                    "SQLColumns");
}

DbResult<short> Cursor::columnCount()
{
    SQLSMALLINT n = 0;
    // psqlODBC may ask the server about the result's columns here.
    DriverWaitScope waiting(m_session->driverWait, m_statement.handle());
    DbStatus status = statusOf(SQLNumResultCols(m_statement.handle(), &n), "SQLNumResultCols");
    if (!status.ok())
        return status;
    return DbResult<short>(n, std::move(status));
}

DbResult<QString> Cursor::columnName(unsigned short column)
{
    QByteArray buffer(1024, '\0');
    SQLSMALLINT length = 0, dataType = 0, scale = 0, nullable = 0;
    SQLULEN size = 0;
    DriverWaitScope waiting(m_session->driverWait, m_statement.handle());
    DbStatus status = statusOf(SQLDescribeCol(m_statement.handle(), column, reinterpret_cast<SQLCHAR *>(buffer.data()),
                                              SQLSMALLINT(buffer.size()), &length, &dataType, &size, &scale, &nullable),
                               "SQLDescribeCol");
    if (!status.ok())
        return status;
    const qsizetype nul = buffer.indexOf('\0');
    return DbResult<QString>(codec::fromOdbc(QByteArrayView(buffer.constData(), nul < 0 ? buffer.size() : nul)), std::move(status));
}

DbResult<short> Cursor::columnType(unsigned short column)
{
    SQLSMALLINT length = 0, dataType = 0, scale = 0, nullable = 0;
    SQLULEN size = 0;
    DriverWaitScope waiting(m_session->driverWait, m_statement.handle());
    DbStatus status = statusOf(SQLDescribeCol(m_statement.handle(), column, nullptr, 0, &length, &dataType, &size, &scale, &nullable),
                               "SQLDescribeCol");
    if (!status.ok())
        return status;
    return DbResult<short>(short(dataType), std::move(status));
}

quint64 Cursor::limitRows(quint64 rows)
{
    // A driver may take another value (01S02) or none; what it holds is read back.
    SQLSetStmtAttr(m_statement.handle(), SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(SQLULEN(rows)), 0);
    SQLULEN held = 0;
    if (!SQL_SUCCEEDED(SQLGetStmtAttr(m_statement.handle(), SQL_ATTR_MAX_ROWS, &held, SQL_IS_UINTEGER, nullptr)))
        return 0;
    return held;
}

DbStatus Cursor::fetch()
{
    // A row already in the block neither waits on the server nor runs driver code.
    if (m_block && m_block->hasBufferedRow())
        return statusOf(m_block->fetch(), "SQLFetch");
    struct Call {
        Cursor *cursor;
        SQLHSTMT statement;
        SQLRETURN rc;
    } call{this, m_statement.handle(), SQL_ERROR};
    DriverWaitScope waiting(m_session->driverWait, call.statement);
    const int fault = driver_fault::run([](void *c) {
        auto *fetch = static_cast<Call *>(c);
        fetch->rc = fetch->cursor->m_block ? fetch->cursor->m_block->fetch() : SQLFetch(fetch->statement);
    }, &call);
    if (fault != 0) {
        m_session->abandonDriver(fault);
        m_statement.abandon();
        if (m_block)
            m_block->abandon();
        DbError error;
        error.operation = QStringLiteral("SQLFetch");
        error.returnCode = kDriverFaultCode;
        error.driverFault = fault;
        return DbStatus(std::move(error));
    }
    return statusOf(call.rc, "SQLFetch");
}

DbResult<ColumnReader::Value> Cursor::read(unsigned short column)
{
    const ColumnReader::Value value = readValue(column);
    if (value.rc != SQL_SUCCESS)
        return readFailure(value.rc);
    return DbResult<ColumnReader::Value>(value);
}

DbStatus Cursor::close()
{
    if (!m_statement.handle())
        return {}; // abandoned with a faulted driver: nothing to close
    if (!m_statement.alive())
        return statusOf(SQL_INVALID_HANDLE, "SQLFreeStmt"); // gone with its connection
    // psqlODBC closes the cursor on the server: a stalled one keeps it waiting.
    DriverWaitScope waiting(m_session->driverWait, m_statement.handle());
    return statusOf(SQLFreeStmt(m_statement.handle(), SQL_CLOSE), "SQLFreeStmt");
}
