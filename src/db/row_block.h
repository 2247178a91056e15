#pragma once

#include "db/column_reader.h"

#include <sql.h>

#include <memory>
#include <vector>

// A result read through buffers bound to its columns, many rows per call to
// the driver where the driver can give them, and handed out one row at a
// time as Cursor hands out rows.
//
// Every column is bound. A column of a bounded text width gets a buffer that
// holds its widest value; a long one (long text, binary, a width the driver
// does not give or one above kWidestBound) gets a buffer that holds most
// values, and a value longer than its buffer is read again whole with
// SQLGetData. A block holds more than one row only where the driver reads a
// column again inside a block (SQL_GD_BLOCK after SQLSetPos); otherwise it
// is one row of bound buffers.
class RowBlock {
public:
    // The widest bound buffer of one value, in bytes with the NUL: a VARCHAR
    // of 1000 characters of up to 4 UTF-8 bytes each. Wider columns are
    // mostly far from full, and their width times the rows of a block would
    // cost megabytes for nothing.
    static constexpr qsizetype kWidestBound = 4001;
    // The buffer of a long column's value, in bytes with the NUL. In a block
    // of many rows, a value read again costs a positioning that walks the
    // block (psqlODBC), so the buffer holds all but the rarest values; on one
    // row it costs one more SQLGetData, while the SQLite driver pads every
    // bound buffer to its end with NULs on every row, so the buffer is small.
    static constexpr qsizetype kLongInBlock = 8 * 1024 + 1;
    static constexpr qsizetype kLongOnOneRow = 256;
    // Rows per call to the driver. Beyond about 100, fewer calls gain nothing
    // measurable; 100 divides the batches psqlODBC fetches from the server
    // (100, or 1000 as the program asks for), so a batch that fails fails
    // whole blocks, as it fails whole rows on the one-row path.
    static constexpr SQLULEN kRowsPerBlock = 100;
    // The bound buffers of a block together stay below this.
    static constexpr qsizetype kBlockBytes = 1024 * 1024;

    RowBlock() = default;
    ~RowBlock() { release(); }
    RowBlock(const RowBlock &) = delete;
    RowBlock &operator=(const RowBlock &) = delete;

    // Binds the executed statement's result. rowsWanted (0: all) keeps a block
    // from reading far past a row limit. False when nothing was bound: the
    // result is then read one row at a time with SQLGetData, as without blocks.
    bool bind(void *connection, void *statement, qint32 rowsWanted);

    // The next row, as SQLFetch reports it for one row: SQL_SUCCESS or
    // SQL_SUCCESS_WITH_INFO (a row with a warning), SQL_NO_DATA, or the
    // failing call's code once the rows before the failure are handed out.
    short fetch();
    // The next fetch() hands out a row of the current block without calling the driver.
    bool hasBufferedRow() const { return m_row + 1 < m_inBlock; }

    // A column of the current row, whole, as ColumnReader reads it.
    ColumnReader::Value read(unsigned short column)
    {
        // A value its buffer holds, nearly every one, is handed out where it lies.
        if (column >= 1 && column <= m_columns.size()) {
            const Column &c = m_columns[column - 1];
            const SQLLEN length = c.lengths[m_row];
            if (length >= 0 && length < c.width)
                return {SQL_SUCCESS, false, QByteArrayView(c.data.get() + qsizetype(m_row) * c.width, qsizetype(length))};
        }
        return readOther(column);
    }
    // The column's value in the current row when the buffers hold it whole,
    // as read() gives it; false when read() would have to call the driver.
    bool readBuffered(unsigned short column, ColumnReader::Value &value) const
    {
        if (column < 1 || column > m_columns.size())
            return false;
        const Column &c = m_columns[column - 1];
        const SQLLEN length = c.lengths[m_row];
        if (length >= 0 && length < c.width) {
            value.bytes = QByteArrayView(c.data.get() + qsizetype(m_row) * c.width, qsizetype(length));
            return true;
        }
        value.isNull = length == SQL_NULL_DATA;
        return value.isNull;
    }

    // Unbinds the buffers from the statement and puts its row array back to
    // one row, so that no later call on the statement writes into them.
    void release();

    // Forgets a statement that was freed or replaced under the block.
    void abandon() { m_statement = nullptr; }

    void *statement() const { return m_statement; }
    SQLULEN rowsPerBlock() const { return m_rows; }
    qsizetype boundColumns() const { return qsizetype(m_columns.size()); }

    // The bound buffer of a column of this type and size (with the display
    // size for non-character types), in bytes; 0 for a long column, which
    // gets kLongInBlock or kLongOnOneRow.
    static qsizetype boundWidth(SQLSMALLINT type, SQLULEN size, SQLLEN displaySize);

private:
    struct Column {
        qsizetype width = 0;
        // rows * width, left uninitialised: the driver writes each value
        // before it is read, and a long column's pages past its values are
        // never touched.
        std::unique_ptr<char[]> data;
        std::vector<SQLLEN> lengths; // one per row
    };

    ColumnReader::Value readOther(unsigned short column);
    ColumnReader::Value readWhole(unsigned short column);
    short rowCode(SQLULEN row) const;

    void *m_statement = nullptr;
    std::vector<Column> m_columns;
    std::vector<SQLUSMALLINT> m_status;
    SQLULEN m_fetched = 0;
    SQLULEN m_rows = 1;       // rows per block
    SQLULEN m_inBlock = 0;    // rows of the current block handed out or to be
    SQLULEN m_row = 0;        // the current row within the block
    SQLULEN m_positioned = ~SQLULEN(0); // the row SQLSetPos last pointed at
    short m_failure = 0;      // the code of a failed block, after its good rows
    ColumnReader m_reader;
};
