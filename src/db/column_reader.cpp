#include "db/column_reader.h"

#include <sql.h>
#include <sqlext.h>

ColumnReader::Value ColumnReader::read(void *statement, unsigned short column)
{
    Value value;
    const qsizetype room = m_buffer.size() - 1; // the driver ends each piece with a NUL
    bool joining = false;
    for (bool first = true;; first = false) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, m_buffer.data(), SQLLEN(m_buffer.size()), &indicator);
        if (rc == SQL_NO_DATA && !first)
            break; // every piece has been read
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            value.rc = rc;
            return value;
        }
        if (indicator == SQL_NULL_DATA) {
            value.isNull = true;
            return value;
        }
        const bool truncated = rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room);
        const qsizetype length = truncated ? room : qBound<qsizetype>(0, qsizetype(indicator), room);
        if (!truncated && !joining) {
            value.bytes = QByteArrayView(m_buffer.constData(), length);
            return value;
        }
        if (!joining) {
            m_joined.resize(0);
            if (indicator != SQL_NO_TOTAL && indicator < (qsizetype(1) << 30))
                m_joined.reserve(qsizetype(indicator));
            joining = true;
        }
        m_joined.append(m_buffer.constData(), length);
        if (!truncated)
            break;
    }
    value.bytes = QByteArrayView(m_joined);
    return value;
}
