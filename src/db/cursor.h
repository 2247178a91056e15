#pragma once

#include "db/column_reader.h"
#include "db/db_error.h"
#include "db/driver_wait.h"
#include "db/row_block.h"
#include "db/statement.h"

#include <QString>

#include <memory>

class OdbcSession;

// A statement run on its own statement handle, read row by row. The cursor
// owns the handle: it is freed with the cursor.
class Cursor {
public:
    Cursor(Statement statement, OdbcSession &session);
    ~Cursor();
    Cursor(Cursor &&) noexcept;
    Cursor &operator=(Cursor &&) = delete;
    Cursor(const Cursor &) = delete;

    // SQLExecDirect; a warning comes back as a success with its records.
    DbStatus execute(const QString &statement);
    // The catalog as a result: every table-like object (SQLTables with no
    // arguments), or the columns of the tables matching the patterns
    // (SQLColumns; an empty owner pattern is none).
    DbStatus tables();
    DbStatus columns(const QByteArray &ownerPattern, const QByteArray &tablePattern);
    DbResult<short> columnCount();
    // The result column's name as the driver describes it.
    DbResult<QString> columnName(unsigned short column);
    // The result column's SQL type as the driver describes it.
    DbResult<short> columnType(unsigned short column);
    // Before execute: the driver and the server stop after this many rows
    // (SQL_ATTR_MAX_ROWS), where the driver takes it. The value the driver
    // holds afterwards; 0 when it holds none or refused the attribute.
    quint64 limitRows(quint64 rows);
    // After execute, before the first fetch: rows come from the driver in
    // blocks through bound buffers where it can give them so (RowBlock), and
    // are still handed out one at a time. rowsWanted (0: all) keeps the
    // blocks from reading far past a row limit.
    void fetchInBlocks(qint32 rowsWanted);
    // SQL_SUCCESS or SQL_SUCCESS_WITH_INFO for a row, SQL_NO_DATA after the
    // last, else the failure; kDriverFaultCode when the driver faulted inside
    // the call and the session has abandoned it.
    DbStatus fetch();
    // A column of the current row, whole; the bytes stay valid until the next read.
    DbResult<ColumnReader::Value> read(unsigned short column);
    // The same without a result object, for a loop over every value: a value
    // whose rc is not SQL_SUCCESS failed, and readFailure, called next, says why.
    ColumnReader::Value readValue(unsigned short column)
    {
        // A value in the block's buffers neither waits on the server nor runs driver code.
        ColumnReader::Value value;
        if (m_block && m_block->readBuffered(column, value))
            return value;
        return readFromDriver(column);
    }
    DbStatus readFailure(short rc) const { return statusOf(rc, "SQLGetData"); }
    // SQLFreeStmt(SQL_CLOSE): the result is done with; the handle stays.
    DbStatus close();

private:
    DbStatus statusOf(short rc, const char *operation) const;
    // This cursor's calls, as a watcher sees them.
    DriverCall call() const;
    // SQLGetData through odbc_call, out of line.
    ColumnReader::Value readFromDriver(unsigned short column);
    template <class Function, class... Arguments>
    DbStatus waited(const char *operation, Function &&function, Arguments &&...arguments);

    Statement m_statement;
    OdbcSession *m_session;
    bool m_cancellable; // see DriverCall
    ColumnReader m_reader;
    std::unique_ptr<RowBlock> m_block;
};
