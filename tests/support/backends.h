#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One database the ODBC tests run against. scripts/db/servers.sh starts the
// servers and writes env.sh, whose variables say which backends exist.
struct Backend {
    QString name;             // "sqlite", "postgresql", "mariadb"
    QString connectionString; // complete: DSN, user and password
    QString dsn;
    QString user;             // empty for SQLite
    QString password;         // empty for SQLite
};
Q_DECLARE_METATYPE(Backend)

// The backends whose environment variables are set (env.sh), in the order
// sqlite, postgresql, mariadb; tests run the same body for each.
QList<Backend> testBackends();

// The message a test shows when it skips because no backend is configured.
QString noBackendsMessage();

// For QtTest data-driven tests, called from a _data() function: adds a column
// "backend" and one row per backend, named after it. With no backend
// configured it skips the test function with noBackendsMessage().
void addBackendRows();
