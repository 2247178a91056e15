/*
 * Tests how an ODBC session connects, reconnects and reports failures against the configured test
 * backends. ScriptedPrompts answers login and data-source requests from queues the test fills,
 * where std::nullopt means cancel, and records every message shown and every request made. Each
 * test calls Odbc_Open first, then Odbc_Connect with a connection string held in Settings, which
 * is passed by reference and may be replaced with the string the driver completed. The checks
 * compare the return code (0 connected, -1 failed), session.connected, the kept string and the
 * recorded messages. Tests that check for stray files first switch the working directory to an
 * empty temporary one.
 */
#include "common/connection_string.h"
#include "core/session_connect.h"
#include "core/settings.h"
#include "db/odbc_session.h"
#include "support/backends.h"
#include "support/scripted_prompts.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

namespace {
// Every error message handed to the prompts starts with this text; tests match it at the start and
// sometimes require text after it.
const QString kErrorPrefix = QStringLiteral("errorODBCエラー:");

// Parses the string into attributes, drops each whose upper-cased key is in keys, and joins the
// rest. Only the attribute's key is upper-cased, so keys must be given in upper case: {"PWD"}
// removes "pwd=x" as well as "PWD=x".
QString without(const QString &connectionString, const QStringList &keys)
{
    QList<connection_string::Attribute> attributes = connection_string::parse(connectionString);
    attributes.removeIf([&](const connection_string::Attribute &a) { return keys.contains(a.key.toUpper()); });
    return connection_string::join(attributes);
}
} // namespace

class TestOdbcSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectKeepsWholeCompletedString_data() { addBackendRows(); }
    void connectKeepsWholeCompletedString()
    {
        QFETCH(Backend, backend);
        ScriptedPrompts prompts;
        OdbcSession session;
        Odbc_Open(session, prompts);
        Settings settings;
        settings.connectionString = backend.connectionString;
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(0));
        QCOMPARE(session.connected, qint16(1));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(connection_string::value(settings.connectionString, QStringLiteral("DSN")), std::optional<QString>(backend.dsn));
        // Only PostgreSQL's completed string is long enough to check: it must exceed 254 UTF-8
        // bytes, so a string of that length is kept whole.
        if (backend.name == QLatin1String("postgresql"))
            QVERIFY2(settings.connectionString.toUtf8().size() > 254, qPrintable(settings.connectionString));
        // The completed string connects again on its own.
        session.Odbc_Disconnect();
        // After a disconnect, the kept string alone must be enough to connect again, with no
        // prompt.
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(0));
        session.Odbc_Close();
    }

    // What the program adds for the connect alone (UTF-8, the connect
    // timeout) stays out of the string it keeps and saves; the string's own
    // setting stays in it.
    void keptStringIsTheGivenOne()
    {
        REQUIRE_BACKEND("mariadb");
        ScriptedPrompts prompts;
        OdbcSession session;
        Odbc_Open(session, prompts);
        // The string's own CHARSET setting is appended, so the kept string can show it survives
        // while the connect's added settings do not.
        QString connectionString = backend->connectionString + QStringLiteral("CHARSET=cp932;");
        QCOMPARE(Odbc_Connect(session, prompts, connectionString), qint16(0));
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join(u'\n')));
        QCOMPARE(connection_string::value(connectionString, QStringLiteral("CHARSET")), std::optional<QString>(QStringLiteral("cp932")));
        QVERIFY2(!connectionString.contains(QLatin1String("utf8mb4")) && !connectionString.contains(QLatin1String("CONN_TIMEOUT")),
                 qPrintable(connectionString));
        session.Odbc_Close();
    }

    void wrongPasswordAsksForLogin_data()
    {
        addBackendRows();
    }
    void wrongPasswordAsksForLogin()
    {
        QFETCH(Backend, backend);
        if (backend.password.isEmpty())
            QSKIP("this backend has no login");
        ScriptedPrompts prompts;
        OdbcSession session;
        Odbc_Open(session, prompts);
        Settings settings;
        // Any PWD in the backend's string is removed before a wrong one is appended, so the driver
        // sees only the wrong password.
        const QString wrong = without(backend.connectionString, {QStringLiteral("PWD")}) + QStringLiteral("PWD=wrong;");
        settings.connectionString = wrong;

        // Cancelled: the driver's own reason is shown and nothing changes.
        prompts.logins.enqueue(std::nullopt);
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(-1));
        // Exactly one login request is made; it names the backend's user and carries the driver's
        // refusal text.
        QCOMPARE(prompts.loginRequests.size(), 1);
        QCOMPARE(prompts.loginRequests[0].user, backend.user);
        QVERIFY(!prompts.loginRequests[0].driverMessage.isEmpty());
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].startsWith(kErrorPrefix));
        QVERIFY2(prompts.messages[0].size() > kErrorPrefix.size(), qPrintable(prompts.messages[0]));
        QCOMPARE(session.connected, qint16(0));
        // A cancelled login leaves the string exactly as given, wrong password included.
        QCOMPARE(settings.connectionString, wrong);

        // Answered: connected with the login given.
        prompts.logins.enqueue(Login{backend.user, backend.password});
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(0));
        QCOMPARE(session.connected, qint16(1));
        // UID is compared lower-cased, so a driver that reports the user in another case still
        // matches.
        QCOMPARE(connection_string::value(settings.connectionString, QStringLiteral("UID")).value_or(QString()).toLower(), backend.user);
        // The password may be in the kept string only where withoutPassword strips it; nothing
        // else in the string may hold it.
        QVERIFY(!connection_string::withoutPassword(settings.connectionString).contains(backend.password));
    }

    void dataSourceWithoutLoginAsksForIt_data() { addBackendRows(); }
    void dataSourceWithoutLoginAsksForIt()
    {
        QFETCH(Backend, backend);
        if (backend.password.isEmpty())
            QSKIP("this backend has no login");
        ScriptedPrompts prompts;
        OdbcSession session;
        Odbc_Open(session, prompts);
        Settings settings;
        // A bare DSN with no UID or PWD, so the driver refuses and the login request must name the
        // data source.
        settings.connectionString = QStringLiteral("DSN=%1;").arg(backend.dsn);
        prompts.logins.enqueue(Login{backend.user, backend.password});
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(0));
        QCOMPARE(prompts.loginRequests.size(), 1);
        QCOMPARE(prompts.loginRequests[0].dataSource, backend.dsn);
    }

    void stringWithoutDataSourceOpensChooser_data()
    {
        QTest::addColumn<QString>("connectionString");
        // Each row names no usable data source: nothing at all, an empty DSN value, and attributes
        // only.
        QTest::newRow("empty") << QString();
        QTest::newRow("empty DSN") << QStringLiteral("DSN=;");
        QTest::newRow("attributes only") << QStringLiteral("UID=x;");
    }
    void stringWithoutDataSourceOpensChooser()
    {
        QFETCH(QString, connectionString);
        const QList<Backend> backends = testBackends();
        if (backends.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        QTemporaryDir cwd;
        const QString previous = QDir::currentPath();
        // An empty working directory lets the end of the test prove no file was created by the
        // connect.
        QDir::setCurrent(cwd.path());
        ScriptedPrompts prompts;
        OdbcSession session;
        Odbc_Open(session, prompts);
        Settings settings;
        settings.connectionString = connectionString;

        // The chooser is cancelled first: the connect fails with an error message and the string
        // is left unchanged.
        prompts.dataSources.enqueue(std::nullopt);
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(-1));
        QCOMPARE(prompts.messages.value(0).left(kErrorPrefix.size()), kErrorPrefix);
        QCOMPARE(settings.connectionString, connectionString);
        QStringList offered;
        // The sources the chooser was offered on its first request, by name.
        for (const DataSourceInfo &info : prompts.offeredSources.value(0))
            offered << info.name;
        for (const Backend &backend : backends)
            QVERIFY2(offered.contains(backend.dsn), qPrintable(offered.join(u',')));
        // Equal sizes of the list and of its set mean no data source was offered twice.
        QCOMPARE(offered.size(), QSet<QString>(offered.cbegin(), offered.cend()).size());

        // Choosing a source by name connects, and the kept string starts with that DSN.
        prompts.dataSources.enqueue(QStringLiteral("TorvelTestSQLite"));
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(0));
        QVERIFY(settings.connectionString.startsWith(QStringLiteral("DSN=TorvelTestSQLite;")));
        // unixODBC given an empty DSN= would have made a database file of that name here.
        QVERIFY(QDir(cwd.path()).entryList(QDir::Files).isEmpty());
        QDir::setCurrent(previous);
    }

    void driverConnectionStaysWithItsDriver()
    {
        if (qEnvironmentVariableIsEmpty("TORVEL_TEST_SQLITE_DB"))
            QSKIP(qPrintable(noBackendsMessage()));
        QTemporaryDir cwd;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(cwd.path());
        ScriptedPrompts prompts;
        OdbcSession session;
        Odbc_Open(session, prompts);
        Settings settings;
        // A DRIVER= string with a database path and no DSN at all.
        settings.connectionString = QStringLiteral("DRIVER=TorvelSQLite3;Database=%1;").arg(qEnvironmentVariable("TORVEL_TEST_SQLITE_DB"));
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(0));
        // The kept string must not gain an empty DSN, which would lead to a stray file on the next
        // connect.
        QVERIFY2(!settings.connectionString.contains(QStringLiteral("DSN=;")), qPrintable(settings.connectionString));
        QCOMPARE(connection_string::value(settings.connectionString, QStringLiteral("DRIVER")), std::optional<QString>(QStringLiteral("TorvelSQLite3")));
        session.Odbc_Disconnect();
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(0));
        // Reconnecting with the kept string must also leave the working directory empty.
        QVERIFY(QDir(cwd.path()).entryList(QDir::Files).isEmpty());
        QDir::setCurrent(previous);
    }

    // The session's start leaves SQLite, which the SQLite driver loads, in
    // multi-thread mode: a connection has no mutex of its own to take.
    void sqliteConnectionsTakeNoMutex()
    {
        ScriptedPrompts prompts;
        OdbcSession session;
        Odbc_Open(session, prompts);
        // Opens libsqlite3 by name to read the threading mode; the test is skipped where the
        // library is not installed.
        void *library = dlopen("libsqlite3.so.0", RTLD_NOW);
        if (!library)
            QSKIP("libsqlite3 is not installed");
        const auto open = reinterpret_cast<int (*)(const char *, void **)>(dlsym(library, "sqlite3_open"));
        const auto mutexOf = reinterpret_cast<void *(*)(void *)>(dlsym(library, "sqlite3_db_mutex"));
        const auto close = reinterpret_cast<int (*)(void *)>(dlsym(library, "sqlite3_close"));
        QVERIFY(open && mutexOf && close);
        void *db = nullptr;
        QCOMPARE(open(":memory:", &db), 0);
        // sqlite3_db_mutex returns null when SQLite runs in multi-thread or single-thread mode, so
        // a null here shows no per-connection mutex.
        QCOMPARE(mutexOf(db), nullptr);
        close(db);
        dlclose(library);
        session.Odbc_Close();
    }

    // Each failure carries its own records: a second one does not repeat the first's.
    void errorTextIsTheCallsOwn()
    {
        ScriptedPrompts prompts;
        OdbcSession session;
        Odbc_Open(session, prompts);
        Settings settings;
        // A data source no configuration defines, so the connect fails in the driver manager.
        settings.connectionString = QStringLiteral("DSN=NoSuchTorvelSource;");
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(-1));
        QCOMPARE(prompts.messages.size(), 1);
        // unixODBC's own message for an unknown data source.
        QVERIFY2(prompts.messages[0].startsWith(kErrorPrefix + QStringLiteral("[unixODBC]")), qPrintable(prompts.messages[0]));
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(-1));
        QCOMPARE(prompts.messages.size(), 2);
        // The second failure's message equals the first; had the first call's records stayed, the
        // second message would carry them as well and differ.
        QCOMPARE(prompts.messages[1], prompts.messages[0]);
    }

    void restoreFailureIsReported()
    {
        ScriptedPrompts prompts;
        OdbcSession session;
        Odbc_Open(session, prompts);
        session.Odbc_Disconnect(); // nothing connected: no message
        QVERIFY(prompts.messages.isEmpty());
        Settings settings;
        settings.dataSourceName = QStringLiteral("keep");
        // Restore fails with an unknown source: an error message, then the fixed restore-failed
        // message, are shown in that order.
        QCOMPARE(Odbc_Restore(session, prompts, QStringLiteral("DSN=NoSuchTorvelSource;"), settings.connectionString), qint16(-1));
        QCOMPARE(prompts.messages.size(), 2);
        QVERIFY(prompts.messages[0].startsWith(kErrorPrefix));
        QCOMPARE(prompts.messages[1], QStringLiteral("ＤＢの復旧再接続に失敗しました。\r処理を終了します"));
        // The given string is stored in settings even though the restore failed, while
        // dataSourceName keeps its value.
        QCOMPARE(settings.connectionString, QStringLiteral("DSN=NoSuchTorvelSource;"));
        QCOMPARE(settings.dataSourceName, QStringLiteral("keep"));
    }

    void restoreReconnects_data() { addBackendRows(); }
    void restoreReconnects()
    {
        QFETCH(Backend, backend);
        ScriptedPrompts prompts;
        OdbcSession session;
        Odbc_Open(session, prompts);
        Settings settings;
        settings.connectionString = backend.connectionString;
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(0));
        // A cursor opened on the first connection, to see what the restore does to it.
        DbResult<Cursor> cursor = session.openCursor();
        QVERIFY(cursor.ok());
        QCOMPARE(Odbc_Restore(session, prompts, backend.connectionString, settings.connectionString), qint16(0));
        // -2 is SQL_INVALID_HANDLE: the cursor's statement was freed with the old connection, so
        // closing it must not touch a freed handle.
        QCOMPARE(cursor->close().rc(), short(-2)); // released with the old connection: never touched again
        QVERIFY(prompts.messages.isEmpty());
        session.Odbc_Close();
        // After Odbc_Close the session is neither open nor holding a connection handle.
        QVERIFY(!session.isOpen() && !session.connectionHandle());
    }
};

QTEST_GUILESS_MAIN(TestOdbcSession)
#include "test_odbc_session.moc"
