#include "db/column_reader.h"

#include <sql.h>
#include <sqlext.h>

namespace {

// A piece the driver cut short: it has more of the value to give.
bool cutShort(SQLRETURN rc, SQLLEN indicator, qsizetype room)
{
    return rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room);
}

} // namespace

ColumnReader::Value ColumnReader::read(void *statement, unsigned short column)
{
    Value value;
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, m_buffer.data(), SQLLEN(m_buffer.size()), &indicator);
    if (!SQL_SUCCEEDED(rc)) {
        value.rc = rc;
        return value;
    }
    if (indicator == SQL_NULL_DATA) {
        value.isNull = true;
        return value;
    }
    const qsizetype room = m_buffer.size() - 1; // the driver ends each piece with a NUL
    if (!cutShort(rc, indicator, room)) {
        value.bytes = QByteArrayView(m_buffer.constData(), qBound<qsizetype>(0, qsizetype(indicator), room));
        return value;
    }
    m_joined.resize(0);
    if (indicator != SQL_NO_TOTAL && indicator < (SQLLEN(1) << 30))
        m_joined.reserve(qsizetype(indicator) + 1);
    m_joined.append(m_buffer.constData(), room);
    value.rc = readRest(statement, column, indicator == SQL_NO_TOTAL ? -1 : qint64(indicator) - room);
    value.bytes = QByteArrayView(m_joined);
    return value;
}

short ColumnReader::readRest(void *statement, unsigned short column, qint64 rest)
{
    // Each call makes some drivers walk the value from its start again (the
    // SQLite driver measures it whole), so the pieces must be few: the whole
    // rest at once when the driver said how much it is, else pieces that
    // double, which keeps the calls logarithmic and the memory within twice
    // the value.
    constexpr qint64 kBelievable = qint64(1) << 30;
    qsizetype piece = m_joined.size();
    for (;;) {
        const qsizetype want = rest > 0 && rest < kBelievable ? qsizetype(rest) : qMax<qsizetype>(piece, m_buffer.size());
        const qsizetype start = m_joined.size();
        if (start + want + 1 > m_joined.capacity())
            m_joined.reserve(start + want + 1); // exactly: resize alone would round up to twice
        m_joined.resize(start + want + 1);
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, m_joined.data() + start, SQLLEN(want + 1), &indicator);
        if (rc == SQL_NO_DATA) {
            m_joined.resize(start); // the value ended exactly where the last piece did
            return SQL_SUCCESS;
        }
        if (!SQL_SUCCEEDED(rc)) {
            m_joined.resize(start);
            return rc;
        }
        const bool more = cutShort(rc, indicator, want);
        m_joined.resize(start + (more ? want : qBound<qsizetype>(0, qsizetype(indicator), want)));
        if (!more)
            return SQL_SUCCESS;
        rest = indicator == SQL_NO_TOTAL ? -1 : qint64(indicator) - want;
        piece = 2 * want;
    }
}
