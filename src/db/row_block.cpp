#include "db/row_block.h"

#include "db/driver_kind.h"
#include "db/psqlodbc_options.h"

#include <sqlext.h>

#include <algorithm>
#include <numeric>

namespace {

bool isCharacterType(SQLSMALLINT type)
{
    return type == SQL_CHAR || type == SQL_VARCHAR || type == SQL_WCHAR || type == SQL_WVARCHAR;
}

// Whether the driver reads a value again from inside a block, after SQLSetPos.
bool readsInsideBlocks(void *connection, SQLUINTEGER getDataExtensions)
{
    if (!(getDataExtensions & SQL_GD_BLOCK))
        return false; // the SQLite driver: a block steps past rows it cannot go back to
    // MariaDB Connector/ODBC 3.1 claims it, but adds each SQL_POSITION row
    // number to the last one (MADB_StmtSetPos), so a second value read again
    // in one block comes from the wrong row and the next fetch skips rows.
    return driverKind(connection) != DriverKind::MariaDb;
}

// The rows psqlODBC takes from the server at a time on a server-side cursor;
// 0 for any other driver or reading.
SQLULEN serverBatchRows(void *connection)
{
    if (driverKind(connection) != DriverKind::PsqlOdbc)
        return 0;
    const psqlodbc::CursorOptions options = psqlodbc::cursorOptions(connection);
    return options.serverCursor && options.fetchRows > 0 ? SQLULEN(options.fetchRows) : 0;
}

} // namespace

qsizetype RowBlock::boundWidth(SQLSMALLINT type, SQLULEN size, SQLLEN displaySize)
{
    switch (type) {
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_LONGVARBINARY:
    case SQL_BINARY:
    case SQL_VARBINARY:
        return 0;
    default:
        break;
    }
    qsizetype bytes = 0;
    if (isCharacterType(type)) {
        // Sizes count characters; a character takes up to 4 bytes of UTF-8.
        if (size == 0 || size > SQLULEN(kWidestBound))
            return 0;
        bytes = qsizetype(size) * 4;
    } else {
        // Numbers, dates and the like come as ASCII no longer than their
        // display size; drivers that understate it (the SQLite driver says 10
        // for any integer) still fit within the floor.
        const qint64 shown = displaySize > 0 ? qint64(displaySize) : qint64(size);
        if (shown <= 0 || shown >= kWidestBound)
            return 0;
        bytes = std::max<qsizetype>(qsizetype(shown), 32);
    }
    bytes += 1; // the NUL the driver ends each value with
    return bytes <= kWidestBound ? bytes : 0;
}

bool RowBlock::bind(void *connection, void *statement, qint32 rowsWanted)
{
    release();
    SQLUINTEGER extensions = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(connection, SQL_GETDATA_EXTENSIONS, &extensions, SQLSMALLINT(sizeof extensions), nullptr)))
        return false;
    if (!(extensions & SQL_GD_BOUND))
        return false; // a value longer than its buffer could not be read whole

    SQLSMALLINT columns = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement, &columns)) || columns < 1)
        return false;
    std::vector<qsizetype> widths; // 0: a long column
    for (SQLUSMALLINT column = 1; column <= SQLUSMALLINT(columns); ++column) {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeCol(statement, column, name, SQLSMALLINT(sizeof name), &nameLength, &type, &size,
                                          &scale, &nullable)))
            return false;
        SQLLEN display = 0;
        if (!isCharacterType(type)
            && !SQL_SUCCEEDED(SQLColAttribute(statement, column, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display)))
            display = 0;
        widths.push_back(boundWidth(type, size, display));
    }

    const bool blocks = readsInsideBlocks(connection, extensions);
    qsizetype rowBytes = 0;
    for (qsizetype &width : widths) {
        if (width == 0)
            width = blocks ? kLongInBlock : kLongOnOneRow;
        rowBytes += width + qsizetype(sizeof(SQLLEN));
    }

    SQLULEN rows = 1;
    if (blocks) {
        const SQLULEN fit = std::max<SQLULEN>(1, SQLULEN(kBlockBytes / rowBytes));
        rows = kRowsPerBlock;
        while (rows > fit || kRowsPerBlock % rows != 0)
            --rows;
        if (const SQLULEN batch = serverBatchRows(connection))
            rows = std::gcd(rows, batch);
        if (rowsWanted > 0)
            rows = std::min<SQLULEN>(rows, SQLULEN(rowsWanted));
    }

    m_statement = statement;
    m_rows = rows;
    m_status.assign(rows, SQL_ROW_NOROW);
    bool bound = true;
    if (rows > 1) {
        // A driver may refuse arrays or lower the size (01S02): read it back.
        const SQLRETURN rc = SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
        SQLULEN granted = 0;
        bound = SQL_SUCCEEDED(rc)
                && SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, &granted, SQL_IS_UINTEGER, nullptr))
                && granted == rows;
    }
    bound = bound && SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0))
            && SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0));
    m_columns.resize(widths.size());
    for (size_t k = 0; bound && k < widths.size(); ++k) {
        Column &c = m_columns[k];
        c.width = widths[k];
        c.data.reset(new char[size_t(c.width) * rows]);
        c.lengths.resize(rows);
        bound = SQL_SUCCEEDED(SQLBindCol(statement, SQLUSMALLINT(k + 1), SQL_C_CHAR, c.data.get(), SQLLEN(c.width),
                                         c.lengths.data()));
    }
    if (!bound) {
        release(); // the one-row path, without a word: nothing has been fetched yet
        return false;
    }
    return true;
}

void RowBlock::release()
{
    if (!m_statement)
        return;
    // Nothing useful to do when these fail: the statement is going anyway.
    SQLFreeStmt(m_statement, SQL_UNBIND);
    SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    if (m_rows > 1)
        SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
    m_statement = nullptr;
    m_columns.clear();
    m_status.clear();
    m_rows = 1;
    m_inBlock = 0;
    m_row = 0;
    m_failure = 0;
}

short RowBlock::rowCode(SQLULEN row) const
{
    return m_status[row] == SQL_ROW_SUCCESS_WITH_INFO ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

short RowBlock::fetch()
{
    if (hasBufferedRow()) {
        ++m_row;
        return rowCode(m_row);
    }
    if (m_failure != 0)
        return m_failure;
    std::fill(m_status.begin(), m_status.end(), SQLUSMALLINT(SQL_ROW_NOROW));
    m_fetched = 0;
    m_row = 0;
    m_inBlock = 0;
    m_positioned = ~SQLULEN(0);
    const SQLRETURN rc = SQLFetch(m_statement);
    if (m_rows == 1) {
        // One row: what SQLFetch says of it, as without blocks.
        if (SQL_SUCCEEDED(rc)) {
            m_inBlock = 1;
            m_status[0] = rc == SQL_SUCCESS ? SQL_ROW_SUCCESS : SQL_ROW_SUCCESS_WITH_INFO;
        }
        return rc;
    }
    if (rc == SQL_NO_DATA)
        return rc;
    // Rows are handed out up to the first one the driver did not deliver
    // whole; a failure, of the block or of that row, comes after them.
    const SQLULEN fetched = std::min(m_fetched, m_rows);
    SQLULEN good = 0;
    while (good < fetched && (m_status[good] == SQL_ROW_SUCCESS || m_status[good] == SQL_ROW_SUCCESS_WITH_INFO))
        ++good;
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        m_failure = rc;
    else if (good < fetched || fetched == 0)
        m_failure = SQL_ERROR;
    m_inBlock = good;
    return good > 0 ? rowCode(0) : m_failure;
}

ColumnReader::Value RowBlock::readOther(unsigned short column)
{
    if (column >= 1 && column <= m_columns.size() && m_columns[column - 1].lengths[m_row] == SQL_NULL_DATA) {
        ColumnReader::Value value;
        value.isNull = true;
        return value;
    }
    // Cut short (the length is the whole value's, or SQL_NO_TOTAL), or not bound.
    return readWhole(column);
}

ColumnReader::Value RowBlock::readWhole(unsigned short column)
{
    if (m_rows > 1 && m_positioned != m_row) {
        const SQLRETURN rc = SQLSetPos(m_statement, SQLSETPOSIROW(m_row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE);
        if (!SQL_SUCCEEDED(rc)) {
            ColumnReader::Value failed;
            failed.rc = rc;
            return failed;
        }
        m_positioned = m_row;
    }
    return m_reader.read(m_statement, column);
}
