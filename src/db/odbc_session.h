#pragma once

#include "common/data_source_info.h"
#include "db/connection.h"
#include "db/cursor.h"
#include "db/db_error.h"
#include "db/driver_wait.h"
#include "db/environment.h"

#include <QList>
#include <QString>
#include <QStringList>

// The program's one link to a database: one ODBC 3 environment and one
// connection on it. Each catalog call or query runs on a cursor of its own.
// Nothing here asks the user or shows a message: failures come back as
// results carrying a DbError.
class OdbcSession {
public:
    qint16 connected = 0; // a connection has been made since start-up
    DriverWait *driverWait = nullptr; // told of the calls that wait on the server
    int timeoutSeconds = 0; // query timeout given to the driver; 0: none
    // A server that accepts the connection and never answers keeps a connect
    // waiting for ever without one.
    static constexpr int kDefaultLoginTimeout = 30;
    int loginTimeoutSeconds = kDefaultLoginTimeout; // given to the driver when connecting; 0: none

    // Allocates the environment and the connection handle.
    DbStatus open();
    bool isOpen() const { return bool(m_environment); }

    // Connects with the string as it is, without asking for anything; on
    // success the completed string, repaired where it lost its way to the driver.
    DbResult<QString> connect(const QString &connectionString);

    // Asks the driver to stream results rather than hold them whole (see
    // streamed_results.h); for SQLite that takes a second connection, which
    // replaces the first when it succeeds.
    void streamResults(const QString &completed);

    void Odbc_Disconnect();
    void Odbc_Close();

    // A statement handle of its own, with the query timeout set.
    DbResult<Cursor> openCursor();

    // SQLCancel, from another thread than the one waiting in the driver.
    static bool cancel(void *statement);

    // The data sources unixODBC knows, user ones first, each name once.
    QList<DataSourceInfo> dataSources();

    // The driver names registered with unixODBC (odbcinst.ini sections).
    QStringList registeredDrivers();

    // The connection handle, for the driver's own settings (psqlodbc_options.h)
    // and the driver's name (driver_kind.h), which never ask the server.
    void *connectionHandle() const { return m_connection.handle(); }

    // SQLGetInfo on the connection, through odbc_call: a text, whole (a
    // longer one is asked again with room for it), or a number of the size
    // the information type has (small: SQLUSMALLINT, else SQLUINTEGER).
    DbResult<QByteArray> infoText(unsigned short type);
    DbResult<quint32> infoNumber(unsigned short type, bool small);
    // SQLGetConnectAttr of a text (SQL_ATTR_CURRENT_CATALOG), through odbc_call.
    DbResult<QByteArray> attributeText(int attribute);

    // The driver faulted inside a call (see driver_fault.h): every handle is
    // forgotten unfreed, so that nothing calls the driver again.
    void abandonDriver(int signal);
    bool driverAbandoned() const { return m_driverFault != 0; }

    // A call given up has not come back, and still runs on `connection`
    // (see left_handles.h): the session forgets that connection when it is
    // its own, and frees its own otherwise (the call then runs on a second
    // one, made while connecting); a new connection handle waits for the
    // next connect.
    void giveUpConnection(void *connection);
    // Frees a statement handle a cursor left unfreed to a cancel on its way.
    static void freeStatement(void *statement);

private:
    // SQLDriverConnect on `connection` with the login timeout; on success
    // what the driver returned, without what this function added for the
    // timeout.
    DbResult<QString> driverConnect(Connection &connection, const QString &connectionString);
    // Connects again with `connectionString`, which asks the driver for an
    // option it reads only when connecting; the new connection replaces the
    // first one when it succeeds.
    void reconnectWith(const QString &connectionString);

    Environment m_environment;
    Connection m_connection;
    int m_driverFault = 0; // the signal the driver faulted with
};
