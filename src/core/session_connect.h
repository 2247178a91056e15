#pragma once

#include "db/db_error.h"

#include <QString>

#include <functional>

class OdbcSession;
class Prompts;

// Opening and connecting the session as the user meets it: where a string
// names no data source the user picks one, a refused login asks for the
// login, and failures are shown.

// Allocates the environment and the connection; ends the program when it cannot.
void Odbc_Open(OdbcSession &session, Prompts &prompts);

// Where the calls that wait on the server run. A window runs them off its
// thread, so that it paints and its close box works meanwhile; the wait is
// given up when the user closes the window, and the call is then left to the
// driver (no driver can cancel a connect) and its connection discarded.
// True when the call came back. Empty: the call runs where it is made.
using ServerWait = std::function<bool(const std::function<void()> &call)>;

// What connecting came to: the driver's code (SQL_NO_DATA when the user
// cancelled), the completed string on success, and the last attempt's
// failure otherwise; givenUp when the user left the wait (nothing was shown).
struct ConnectOutcome {
    short rc = 0;
    QString completed;
    DbError error;
    bool givenUp = false;
};

// What the driver manager's own dialogs did on Windows: a string that names
// no data source asks for one, a refused login asks for the login, and the
// connection is retried. The questions are asked where this is called; only
// the connects go through `wait`. The list of data sources marks `inUse`.
ConnectOutcome connectCompleting(OdbcSession &session, Prompts &prompts, const QString &connectionString,
                                 const ServerWait &wait = {}, const QString &inUse = {});

// Connects with connectionString; on success the completed string replaces
// it. 0 connected, -1 failed or cancelled (after the "error" box), or the
// wait given up (without it). `failure`, when given, gets the driver's report
// of a failed connect.
qint16 Odbc_Connect(OdbcSession &session, Prompts &prompts, QString &connectionString, const ServerWait &wait = {},
                    DbError *failure = nullptr);

// Reconnects with the remembered string, which replaces connectionString.
qint16 Odbc_Restore(OdbcSession &session, Prompts &prompts, const QString &rememberedConnectionString,
                    QString &connectionString);
