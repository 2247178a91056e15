#include "db/column_reader.h"

#include <sql.h>
#include <sqlext.h>

ColumnReader::Value ColumnReader::read(void *statement, unsigned short column)
{
    Value value;
    for (bool first = true;; first = false) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, m_buffer.data(), SQLLEN(m_buffer.size()), &indicator);
        if (rc == SQL_NO_DATA && !first)
            return value; // every piece has been read
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            value.rc = rc;
            return value;
        }
        if (indicator == SQL_NULL_DATA) {
            value.isNull = true;
            return value;
        }
        const qsizetype room = m_buffer.size() - 1; // the driver ends each piece with a NUL
        const bool truncated = rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room);
        if (!truncated) {
            value.bytes.append(m_buffer.constData(), qBound<qsizetype>(0, qsizetype(indicator), room));
            return value;
        }
        value.bytes.append(m_buffer.constData(), room);
        if (indicator != SQL_NO_TOTAL && m_buffer.size() < (1 << 20))
            value.bytes.reserve(value.bytes.size() + indicator - room);
    }
}
