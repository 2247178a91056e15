#include "db/db_error.h"

#include "common/codec.h"
#include "db/texts.h"

#include <sql.h>
#include <sqlext.h>

#include <climits>

namespace {

// Most messages fit; a longer one is asked for again with its reported length.
constexpr SQLSMALLINT kMessageBuffer = 1024;

} // namespace

QString odbcErrorText(const DbError &error)
{
    QString text = texts::odbcErrorPrefix();
    if (error.driverFault != 0)
        return text + texts::driverDiedWhileFetching().arg(error.driverFault);
    for (const DiagnosticRecord &record : error.records)
        text += record.message;
    return text;
}

bool notSupported(const DbError &error)
{
    if (error.returnCode != SQL_ERROR)
        return false;
    // MDB Tools fails what it does not know without a word.
    if (error.records.isEmpty())
        return true;
    const QString &state = error.records.first().state;
    return state == QLatin1StringView("HYC00") || state == QLatin1StringView("HY092") || state == QLatin1StringView("HY096")
           || state == QLatin1StringView("IM001");
}

QByteArrayView utf8Prefix(QByteArrayView text, qsizetype maxBytes)
{
    const qsizetype end = qBound<qsizetype>(0, maxBytes, text.size());
    // Back over the continuation bytes at the end to the character's first byte.
    qsizetype lead = end;
    int continuations = 0;
    while (lead > 0 && continuations < 3 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuations;
    }
    if (lead == 0)
        return text.first(end);
    const unsigned char first = static_cast<unsigned char>(text[lead - 1]);
    const int length = first >= 0xF0 && first < 0xF8 ? 4 : first >= 0xE0 && first < 0xF0 ? 3 : first >= 0xC0 && first < 0xE0 ? 2 : 0;
    if (length != 0 && continuations + 1 < length)
        return text.first(lead - 1); // the last character is not whole
    return text.first(end);
}

namespace db_detail {

DbStatus statusOf(short rc, const char *operation, short handleType, void *handle)
{
    if (rc == SQL_SUCCESS)
        return {};
    DbError error;
    error.operation = QString::fromLatin1(operation);
    error.returnCode = rc;
    if (rc != SQL_NO_DATA && rc != SQL_INVALID_HANDLE && handle)
        error.records = readDiagnostics(handleType, handle);
    return DbStatus(std::move(error));
}

QList<DiagnosticRecord> readDiagnostics(short handleType, void *handle)
{
    QList<DiagnosticRecord> records;
    // psqlODBC hands a message longer than the first buffer asked with out
    // as several records, cut by bytes: a character cut at the end of one
    // goes on at the start of the next.
    QByteArray cutCharacter;
    for (SQLSMALLINT number = 1;; ++number) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        QByteArray message(kMessageBuffer, '\0');
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(handleType, handle, number, state, &native,
                                     reinterpret_cast<SQLCHAR *>(message.data()), SQLSMALLINT(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= message.size() && length < SHRT_MAX) {
            // Cut short: ask again with room for the whole of it.
            message = QByteArray(length + 1, '\0');
            rc = SQLGetDiagRec(handleType, handle, number, state, &native,
                               reinterpret_cast<SQLCHAR *>(message.data()), SQLSMALLINT(message.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        const qsizetype room = message.size() - 1;
        const bool lost = qsizetype(length) > room; // longer than any buffer can ask for
        message.truncate(qBound<qsizetype>(0, qsizetype(length), room));
        message.prepend(cutCharacter);
        // The text ends between characters, never inside one.
        const qsizetype whole = utf8Prefix(message, message.size()).size();
        cutCharacter = lost ? QByteArray() : message.mid(whole);
        message.truncate(whole);
        records.append({codec::fromOdbc(QByteArrayView(reinterpret_cast<const char *>(state))), qint32(native),
                        codec::fromOdbc(message)});
    }
    // A character cut at the end of the last record has no rest to come:
    // it is left out, as a part of one would show as a replacement mark.
    return records;
}

} // namespace db_detail
