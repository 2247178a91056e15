#include "db/odbc_session.h"

#include "common/codec.h"
#include "common/connection_string.h"
#include "common/prompts.h"
#include "db/connect_rules.h"
#include "db/driver_kind.h"
#include "db/odbc_ini.h"
#include "db/sqlite_threading.h"
#include "db/streamed_results.h"

#include <algorithm>
#include <climits>

#include <sql.h>
#include <sqlext.h>

namespace {

// Large enough for any completed string seen (PostgreSQL's is about 540
// bytes); a longer one is fetched again with the length the driver reports.
constexpr SQLSMALLINT kCompletedBufferSize = 4096;

bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

} // namespace

void OdbcSession::Odbc_Open()
{
    configureSqliteLocking();
    if (SQLAllocEnv(envHandle.out()) != SQL_SUCCESS)
        endProgram(m_prompts, QStringLiteral("ＯＤＢＣ領域の割り付けに失敗しました"));
    if (SQLAllocConnect(envHandle.get(), connHandle.out()) != SQL_SUCCESS)
        endProgram(m_prompts, QStringLiteral("ＯＤＢＣ環境の割り付けに失敗しました"));
}

short OdbcSession::driverConnect(void *connection, const QString &connectionString, QString &completed)
{
    // MariaDB Connector/ODBC 3.1 takes no login timeout: its own CONN_TIMEOUT
    // bounds the connect and the wait for the server's greeting.
    QString sent = connectionString;
    const QString connectTimeout = QStringLiteral("CONN_TIMEOUT");
    const bool addsConnectTimeout = loginTimeoutSeconds > 0 && driverKindOf(connectionString) == DriverKind::MariaDb
                                    && !connection_string::value(connectionString, connectTimeout)
                                    && !streamed_results::dataSourceSets(streamed_results::dataSourceOf(connectionString), "CONN_TIMEOUT");
    if (addsConnectTimeout)
        sent = connect_rules::withAttribute(sent, connectTimeout, QString::number(loginTimeoutSeconds));
    const QByteArray in = codec::toOdbc(sent);

    QByteArray buffer(kCompletedBufferSize, '\0');
    SQLSMALLINT length = 0;
    SQLSetConnectAttr(connection, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(qMax(0, loginTimeoutSeconds))), 0);
    DriverWaitScope waiting(driverWait, nullptr);
    // Never a window handle: unixODBC takes it for its own prompt plugin and crashes.
    SQLRETURN rc = SQLDriverConnect(connection, nullptr,
                                    reinterpret_cast<SQLCHAR *>(const_cast<char *>(in.constData())), SQLSMALLINT(in.size()),
                                    reinterpret_cast<SQLCHAR *>(buffer.data()), SQLSMALLINT(buffer.size()), &length,
                                    SQL_DRIVER_NOPROMPT);
    if (succeeded(rc) && length >= buffer.size()) {
        // Cut short: connect again with room for the whole completed string.
        SQLDisconnect(connection);
        buffer = QByteArray(qMin<int>(length + 1, SHRT_MAX), '\0');
        rc = SQLDriverConnect(connection, nullptr,
                              reinterpret_cast<SQLCHAR *>(const_cast<char *>(in.constData())), SQLSMALLINT(in.size()),
                              reinterpret_cast<SQLCHAR *>(buffer.data()), SQLSMALLINT(buffer.size()), &length,
                              SQL_DRIVER_NOPROMPT);
    }
    if (succeeded(rc)) {
        const qsizetype nul = buffer.indexOf('\0');
        completed = codec::fromOdbc(nul < 0 ? buffer : buffer.left(nul));
        if (addsConnectTimeout)
            completed = connect_rules::withoutAttribute(completed, connectTimeout);
    }
    return rc;
}

short OdbcSession::connectCompleting(const QString &connectionString, QString &completed)
{
    QString attempt = connectionString;
    if (!connect_rules::namesDataSource(attempt)) {
        // The string itself is never sent: unixODBC would pick some driver for it.
        const std::optional<QString> chosen = m_prompts.chooseDataSource(dataSources());
        if (!chosen)
            return SQL_NO_DATA;
        attempt = connect_rules::withDataSource(attempt, *chosen);
    }
    for (;;) {
        QString returned;
        const SQLRETURN rc = driverConnect(connHandle.get(), attempt, returned);
        if (succeeded(rc)) {
            // The MDB Tools driver connects and returns nothing: the string
            // that connected is then the one to keep.
            completed = returned.isEmpty() ? attempt : connect_rules::repairCompleted(returned, attempt);
            return rc;
        }
        if (rc != SQL_ERROR)
            return rc;
        const QList<OdbcDiagnostic> diagnostics = peekConnectionDiagnostics();
        if (!connect_rules::isLoginFailure(diagnostics))
            return rc;
        LoginRequest request;
        request.dataSource = connection_string::value(attempt, QStringLiteral("DSN")).value_or(QString());
        request.destination = connection_place::destination(attempt, odbcIni());
        request.user = connection_string::value(attempt, QStringLiteral("UID")).value_or(QString());
        for (const OdbcDiagnostic &d : diagnostics)
            request.driverMessage += d.message;
        const std::optional<Login> login = m_prompts.askLogin(request);
        if (!login)
            return SQL_NO_DATA;
        attempt = connect_rules::withLogin(attempt, login->user, login->password);
    }
}

qint16 OdbcSession::Odbc_Connect(QString &connectionString)
{
    QString completed;
    const SQLRETURN rc = connectCompleting(connectionString, completed);
    if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE || rc == SQL_NO_DATA) {
        m_prompts.showMessage(QStringLiteral("error") + Odbc_ErrText());
        return -1;
    }
    if (succeeded(rc)) {
        connected = 1;
        connectionString = completed;
        streamResults(completed);
    }
    return 0;
}

void OdbcSession::streamResults(const QString &completed)
{
    switch (driverKind(connHandle.get())) {
    case DriverKind::SQLite:
        if (const std::optional<QString> stepping = streamed_results::steppingConnection(completed))
            reconnectWith(*stepping);
        return;
    case DriverKind::PsqlOdbc:
        streamed_results::askServerCursor(connHandle.get(), completed);
        return;
    case DriverKind::MariaDb: {
        char version[32] = {};
        SQLSMALLINT length = 0;
        if (!succeeded(SQLGetInfo(connHandle.get(), SQL_DRIVER_VER, version, SQLSMALLINT(sizeof version), &length))
            || !streamed_results::mariaDbStreams(QString::fromLatin1(version)))
            return;
        if (const std::optional<QString> streaming = streamed_results::mariaDbStreamingConnection(completed))
            reconnectWith(*streaming);
        return;
    }
    default:
        return;
    }
}

void OdbcSession::reconnectWith(const QString &connectionString)
{
    OdbcHandle second(OdbcHandle::Kind::Connection);
    QString ignored;
    if (SQLAllocConnect(envHandle.get(), second.out()) != SQL_SUCCESS
        || !succeeded(driverConnect(second.get(), connectionString, ignored)))
        return; // the first connection stays, reading results whole
    stmtHandle.reset();
    SQLDisconnect(connHandle.get());
    connHandle.swap(second);
}

QString OdbcSession::Odbc_ErrText()
{
    QString text = QStringLiteral("ODBCエラー:");
    if (m_driverFault != 0)
        return text + QStringLiteral("ODBCドライバーがデータの取得中に異常終了しました（シグナル %1）").arg(m_driverFault);
    for (;;) {
        SQLCHAR state[256] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[256] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLError(envHandle.get(), connHandle.get(), stmtHandle.get(), state, &native,
                                      message, SQLSMALLINT(sizeof message), &length);
        if (!succeeded(rc))
            break;
        const int bytes = qBound(0, int(length), int(sizeof message) - 1);
        text += codec::fromOdbc(QByteArrayView(reinterpret_cast<const char *>(message), bytes));
        if (rc != SQL_SUCCESS)
            break; // the message did not fit; the rest of it is lost
    }
    return text;
}

void OdbcSession::Odbc_Disconnect()
{
    stmtHandle.reset();
    SQLDisconnect(connHandle.get()); // harmless when nothing is connected
}

qint16 OdbcSession::Odbc_Restore(const QString &rememberedConnectionString, QString &connectionString)
{
    if (connected == 1)
        Odbc_Disconnect();
    connectionString = rememberedConnectionString;
    if (Odbc_Connect(connectionString) != 0) {
        m_prompts.showMessage(QStringLiteral("ＤＢの復旧再接続に失敗しました。") + u'\r' + QStringLiteral("処理を終了します"));
        return -1;
    }
    return 0;
}

void OdbcSession::Odbc_Close()
{
    Odbc_Disconnect();
    if (!envHandle)
        return;
    connHandle.reset();
    envHandle.reset();
}

bool OdbcSession::allocStatement()
{
    if (SQLAllocStmt(connHandle.get(), stmtHandle.out()) != SQL_SUCCESS)
        return false;
    // A driver that keeps no timeout says so and goes on (MariaDB); psqlODBC
    // keeps it for the statement's first round trip only, its own column
    // lookups set the server's back to none. The caller's own watch on the
    // call stands in for both.
    if (timeoutSeconds > 0)
        SQLSetStmtAttr(stmtHandle.get(), SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeoutSeconds)), 0);
    return true;
}

short OdbcSession::closeCursor()
{
    // psqlODBC closes the cursor on the server: a stalled one keeps it waiting.
    DriverWaitScope waiting(driverWait, stmtHandle.get());
    return SQLFreeStmt(stmtHandle.get(), SQL_CLOSE);
}

bool OdbcSession::cancel(void *statement)
{
    return succeeded(SQLCancel(statement));
}

void OdbcSession::abandonDriver(int signal)
{
    m_driverFault = signal;
    stmtHandle.abandon();
    connHandle.abandon();
    envHandle.abandon();
}

void OdbcSession::discardConnection()
{
    stmtHandle.abandon();
    connHandle.abandon();
    // Without it the next connect fails and says so.
    SQLAllocConnect(envHandle.get(), connHandle.out());
}

QList<DataSourceInfo> OdbcSession::dataSources()
{
    QList<DataSourceInfo> sources;
    for (const SQLUSMALLINT first : {SQLUSMALLINT(SQL_FETCH_FIRST_USER), SQLUSMALLINT(SQL_FETCH_FIRST_SYSTEM)}) {
        SQLUSMALLINT direction = first;
        for (;;) {
            SQLCHAR name[SQL_MAX_DSN_LENGTH + 1] = {};
            SQLCHAR driver[512] = {};
            SQLSMALLINT nameLength = 0, driverLength = 0;
            const SQLRETURN rc = SQLDataSources(envHandle.get(), direction, name, SQLSMALLINT(sizeof name), &nameLength,
                                                driver, SQLSMALLINT(sizeof driver), &driverLength);
            if (!succeeded(rc))
                break;
            direction = SQL_FETCH_NEXT;
            DataSourceInfo info;
            info.name = codec::fromOdbc(reinterpret_cast<const char *>(name));
            info.driver = codec::fromOdbc(reinterpret_cast<const char *>(driver));
            info.system = first == SQL_FETCH_FIRST_SYSTEM;
            const bool known = std::any_of(sources.cbegin(), sources.cend(),
                                           [&](const DataSourceInfo &s) { return s.name == info.name; });
            if (!known)
                sources.append(info);
        }
    }
    return sources;
}

QStringList OdbcSession::registeredDrivers()
{
    QStringList names;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
        SQLCHAR name[512] = {};
        SQLCHAR attributes[2] = {}; // not wanted; a short buffer only truncates them
        SQLSMALLINT nameLength = 0, attributesLength = 0;
        const SQLRETURN rc = SQLDrivers(envHandle.get(), direction, name, SQLSMALLINT(sizeof name), &nameLength,
                                        attributes, SQLSMALLINT(sizeof attributes), &attributesLength);
        if (!succeeded(rc))
            break;
        // A name longer than the buffer comes back cut; a cut name must not match.
        if (nameLength < SQLSMALLINT(sizeof name))
            names << codec::fromOdbc(reinterpret_cast<const char *>(name));
    }
    return names;
}

QList<OdbcDiagnostic> OdbcSession::peekConnectionDiagnostics()
{
    QList<OdbcDiagnostic> diagnostics;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        QByteArray message(1024, '\0');
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRec(SQL_HANDLE_DBC, connHandle.get(), record, state, &native,
                                     reinterpret_cast<SQLCHAR *>(message.data()), SQLSMALLINT(message.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= message.size()) {
            message = QByteArray(length + 1, '\0');
            rc = SQLGetDiagRec(SQL_HANDLE_DBC, connHandle.get(), record, state, &native,
                               reinterpret_cast<SQLCHAR *>(message.data()), SQLSMALLINT(message.size()), &length);
        }
        if (!succeeded(rc))
            break;
        diagnostics.append({codec::fromOdbc(reinterpret_cast<const char *>(state)), native,
                            codec::fromOdbc(QByteArrayView(message.constData(), qBound(0, int(length), int(message.size()) - 1)))});
    }
    return diagnostics;
}
