#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// One diagnostic record as the driver reported it, its message whole.
struct DiagnosticRecord {
    QString state;
    qint32 nativeCode = 0;
    QString message;
};

// What a call that did not simply succeed reported: which call, its return
// code and every diagnostic record pending on its handle. A warning
// (SQL_SUCCESS_WITH_INFO) is carried the same way, as a success with records.
struct DbError {
    QString operation;    // the ODBC call, "SQLExecDirect"
    short returnCode = 0; // as the call returned it
    QList<DiagnosticRecord> records;
    int driverFault = 0; // the signal the driver faulted with inside the call; 0: none
};

// Not a driver's code: the driver faulted inside the call and the session
// has abandoned it (OdbcSession::abandonDriver).
constexpr short kDriverFaultCode = -100;

// The outcome of one call: plain success, a success with warnings, or a failure.
class DbStatus {
public:
    DbStatus() = default;
    explicit DbStatus(DbError report) : m_report(std::move(report)) {}

    short rc() const { return m_report.returnCode; }
    // SQL_SUCCESS or SQL_SUCCESS_WITH_INFO: a warning is a success.
    bool ok() const { return rc() == 0 || rc() == 1; }
    // SQL_SUCCESS alone, for the steps that count a warning as a failure.
    bool clean() const { return rc() == 0; }
    // The call's report; for a failure, its error.
    const DbError &error() const { return m_report; }

private:
    DbError m_report;
};

// A value, or the failure that left none.
template <class T>
class DbResult {
public:
    DbResult(T value, DbStatus status = {}) : m_value(std::move(value)), m_status(std::move(status)) {}
    DbResult(DbStatus failure) : m_status(std::move(failure)) {}

    bool ok() const { return m_value.has_value(); }
    short rc() const { return m_status.rc(); }
    const DbStatus &status() const { return m_status; }
    const DbError &error() const { return m_status.error(); }
    T &value() { return *m_value; }
    const T &value() const { return *m_value; }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }

private:
    std::optional<T> m_value;
    DbStatus m_status;
};

// The driver does not have what was asked for (HYC00, HY092, HY096, IM001,
// or a failure without any record): an answer the program can go on
// without, where it has a safe default.
bool notSupported(const DbError &error);

// The text the program shows for a failure's driver message:
// texts::odbcErrorPrefix() followed by every record's message, joined as
// they come. The caller puts its own line in front.
QString odbcErrorText(const DbError &error);

// The longest start of a UTF-8 text that fits into maxBytes and ends
// between characters: a character cut at the end is left out whole.
QByteArrayView utf8Prefix(QByteArrayView text, qsizetype maxBytes);

namespace db_detail {

// The call's outcome with the records pending on its handle (an ODBC handle
// type, SQL_HANDLE_STMT and the like); plain success reads nothing.
DbStatus statusOf(short rc, const char *operation, short handleType, void *handle);

// Every record pending on the handle, each message read whole.
QList<DiagnosticRecord> readDiagnostics(short handleType, void *handle);

} // namespace db_detail
