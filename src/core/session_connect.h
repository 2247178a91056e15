#pragma once

#include "db/db_error.h"

#include <QString>

class OdbcSession;
class Prompts;

// Opening and connecting the session as the user meets it: where a string
// names no data source the user picks one, a refused login asks for the
// login, and failures are shown.

// Allocates the environment and the connection; ends the program when it cannot.
void Odbc_Open(OdbcSession &session, Prompts &prompts);

// What connecting came to: the driver's code (SQL_NO_DATA when the user
// cancelled), the completed string on success, and the last attempt's
// failure otherwise.
struct ConnectOutcome {
    short rc = 0;
    QString completed;
    DbError error;
};

// What the driver manager's own dialogs did on Windows: a string that names
// no data source asks for one, a refused login asks for the login, and the
// connection is retried.
ConnectOutcome connectCompleting(OdbcSession &session, Prompts &prompts, const QString &connectionString);

// Connects with connectionString; on success the completed string replaces
// it. 0 connected, -1 failed or cancelled (after the "error" box).
qint16 Odbc_Connect(OdbcSession &session, Prompts &prompts, QString &connectionString);

// Reconnects with the remembered string, which replaces connectionString.
qint16 Odbc_Restore(OdbcSession &session, Prompts &prompts, const QString &rememberedConnectionString,
                    QString &connectionString);
