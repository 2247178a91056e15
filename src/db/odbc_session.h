#pragma once

#include "db/driver_wait.h"
#include "db/odbc_handle.h"

#include <QList>
#include <QString>
#include <QStringList>

class Prompts;
struct DataSourceInfo;

// One diagnostic record as the driver reported it.
struct OdbcDiagnostic {
    QString state;
    qint32 nativeCode = 0;
    QString message;
};

// The program's one link to a database: one environment, one connection on
// it, and the statement handle of the catalog call or query that ran last.
class OdbcSession {
public:
    explicit OdbcSession(Prompts &prompts) : m_prompts(prompts) {}
    ~OdbcSession() = default;

    OdbcHandle envHandle{OdbcHandle::Kind::Environment};
    OdbcHandle connHandle{OdbcHandle::Kind::Connection};
    OdbcHandle stmtHandle{OdbcHandle::Kind::Statement};
    qint16 connected = 0; // a connection has been made since start-up
    DriverWait *driverWait = nullptr; // told of the calls that wait on the server
    int timeoutSeconds = 0; // query timeout given to the driver; 0: none
    // A server that accepts the connection and never answers keeps a connect
    // waiting for ever without one.
    static constexpr int kDefaultLoginTimeout = 30;
    int loginTimeoutSeconds = kDefaultLoginTimeout; // given to the driver when connecting; 0: none

    // Allocates the environment and the connection; ends the program when it cannot.
    void Odbc_Open();

    // Connects with connectionString, asking for a data source or a login
    // where the string lacks one; on success the completed string replaces
    // it. 0 connected, -1 failed or cancelled (after the "error" box).
    qint16 Odbc_Connect(QString &connectionString);

    // What the driver manager's own dialogs did on Windows: a string that names
    // no data source asks for one, a refused login asks for the login, and
    // the connection is retried. Returns the driver's code (SQL_NO_DATA when
    // the user cancelled); on success `completed` is the completed string.
    short connectCompleting(const QString &connectionString, QString &completed);

    // "ODBCエラー:" followed by every pending diagnostic message; reading them
    // consumes them.
    QString Odbc_ErrText();

    void Odbc_Disconnect();
    // Reconnects with the remembered string, which replaces connectionString.
    qint16 Odbc_Restore(const QString &rememberedConnectionString, QString &connectionString);
    void Odbc_Close();

    // SQLAllocStmt into stmtHandle (the previous statement is dropped).
    // False when the driver refused; each caller reports that its own way.
    bool allocStatement();
    // SQLFreeStmt(SQL_CLOSE): the handle stays for its diagnostics. 0 on success.
    short closeCursor();

    // SQLCancel, from another thread than the one waiting in the driver.
    static bool cancel(void *statement);

    // The data sources unixODBC knows, user ones first, each name once.
    QList<DataSourceInfo> dataSources();

    // The driver names registered with unixODBC (odbcinst.ini sections).
    QStringList registeredDrivers();

    // The diagnostics pending on the connection, left in place for Odbc_ErrText.
    QList<OdbcDiagnostic> peekConnectionDiagnostics();

    // The driver faulted inside a call (see driver_fault.h): every handle is
    // forgotten unfreed, so that nothing calls the driver again, and
    // Odbc_ErrText says what happened.
    void abandonDriver(int signal);
    bool driverAbandoned() const { return m_driverFault != 0; }

    // A call that was cancelled has not come back, and still runs on this
    // connection: its handles are left to it unfreed, and a new connection
    // handle waits for the next connect.
    void discardConnection();

    Prompts &prompts() { return m_prompts; }

private:
    // SQLDriverConnect with the login timeout; `completed` is what the
    // driver returned, without what this function added for the timeout.
    short driverConnect(void *connection, const QString &connectionString, QString &completed);
    // Connects again with `connectionString`, which asks the driver for an
    // option it reads only when connecting; the new connection replaces the
    // first one when it succeeds.
    void reconnectWith(const QString &connectionString);
    // Asks the driver to stream results rather than hold them whole (see
    // streamed_results.h); for SQLite that takes a second connection, which
    // replaces the first when it succeeds.
    void streamResults(const QString &completed);

    Prompts &m_prompts;
    int m_driverFault = 0; // the signal the driver faulted with
};
