#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// One database the ODBC tests run against. scripts/db/servers.sh starts the
// servers and writes env.sh, whose variables say which backends exist.
struct Backend {
    QString name;             // "sqlite", "postgresql", "mariadb", "mdb"
    QString connectionString; // complete: DSN, user and password
    QString dsn;
    QString user;             // empty for SQLite
    QString password;         // empty for SQLite
};
Q_DECLARE_METATYPE(Backend)

// The backends whose environment variables are set (env.sh), in the order
// sqlite, postgresql, mariadb; tests run the same body for each.
QList<Backend> testBackends();

// One backend by name ("sqlite", "postgresql", "mariadb", or "mdb": the
// Access file of the MDB Tools driver), when it is configured.
std::optional<Backend> testBackend(const QString &name);

// Skips the test function when the named backend is not configured;
// otherwise declares `backend` (an std::optional<Backend>) holding it.
#define REQUIRE_BACKEND(name)                                                                                          \
    const std::optional<Backend> backend = testBackend(QStringLiteral(name));                                          \
    if (!backend)                                                                                                      \
        QSKIP(qPrintable(missingBackendMessage(QStringLiteral(name))));

// Skips the test function when no backend at all is configured; otherwise
// declares `backend` (an std::optional<Backend>) holding the first one.
#define REQUIRE_ANY_BACKEND()                                                                                          \
    const std::optional<Backend> backend = firstTestBackend();                                                         \
    if (!backend)                                                                                                      \
        QSKIP(qPrintable(noBackendsMessage()));

// The first of testBackends(), when there is one.
std::optional<Backend> firstTestBackend();

// The message a test shows when it skips because no backend is configured.
QString noBackendsMessage();
// The message a test shows when it skips because the one backend it needs is not configured.
QString missingBackendMessage(const QString &name);

// For QtTest data-driven tests, called from a _data() function: adds a column
// "backend" and one row per backend, named after it. With no backend
// configured it skips the test function with noBackendsMessage().
void addBackendRows();
