/*
 * Checks the connection-string helpers without a database. They decide whether a string names a
 * data source, and fill in the DSN, the login or an extra attribute. They also take an added
 * attribute back off the string the driver returns, repair a completed string that lost its
 * driver, and sort diagnostic records into login failures and other failures.
 */
#include "db/connect_rules.h"
#include "db/db_error.h"

#include <QTest>

class TestConnectRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesDataSource_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("names");
        // A string names a data source when DSN has a non-blank value or when DRIVER or FILEDSN is
        // present. Keys match in any case, and credentials alone do not count.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("DSN") << "DSN=売上DB;" << true;
        QTest::newRow("dsn lower case") << "dsn=x" << true;
        QTest::newRow("empty DSN") << "DSN=;UID=a;" << false;
        QTest::newRow("blank DSN") << "DSN= ;" << false;
        QTest::newRow("DRIVER") << "DRIVER={PostgreSQL Unicode};SERVER=h;" << true;
        QTest::newRow("FILEDSN") << "FILEDSN=/tmp/a.dsn" << true;
        QTest::newRow("login only") << "UID=a;PWD=b;" << false;
    }
    void namesDataSource()
    {
        QFETCH(QString, text);
        QFETCH(bool, names);
        QCOMPARE(connect_rules::namesDataSource(text), names);
    }

    void completing()
    {
        // An empty DSN is filled in place, and a value holding ";" is wrapped in braces: "a;b"
        // becomes {a;b}.
        QCOMPARE(connect_rules::withDataSource(QStringLiteral("DSN=;UID=a;"), QStringLiteral("pg")), QStringLiteral("DSN=pg;UID=a;"));
        QCOMPARE(connect_rules::withDataSource(QString(), QStringLiteral("a;b")), QStringLiteral("DSN={a;b};"));
        // Login keys in any spelling, such as uid or Password, are removed, and UID and PWD are
        // appended. Inside braces each "}" is doubled, so p;}w becomes {p;}}w}.
        QCOMPARE(connect_rules::withLogin(QStringLiteral("DSN=pg;uid=old;Password=x;Port=1;"), QStringLiteral("u"), QStringLiteral("p;}w")),
                 QStringLiteral("DSN=pg;Port=1;UID=u;PWD={p;}}w};"));
        // What the program adds for one connect goes at the end, where a
        // driver reading left to right lets it win, and comes off the string
        // the driver hands back; a string without it stays byte for byte.
        QCOMPARE(connect_rules::withAttribute(QStringLiteral("DSN=m;UID=u"), QStringLiteral("CONN_TIMEOUT"), QStringLiteral("30")),
                 QStringLiteral("DSN=m;UID=u;CONN_TIMEOUT=30;"));
        // Only the trailing key with the exact added value comes off, and the rest of the string
        // stays as written.
        QCOMPARE(connect_rules::withoutAddedAttribute(QStringLiteral("DSN=m;UID=u;CONN_TIMEOUT=30;"), QStringLiteral("CONN_TIMEOUT"), QStringLiteral("30")),
                 QStringLiteral("DSN=m;UID=u;"));
        // A string without the added attribute comes back unchanged, spaces included.
        QCOMPARE(connect_rules::withoutAddedAttribute(QStringLiteral("DSN=m ; UID= u"), QStringLiteral("CONN_TIMEOUT"), QStringLiteral("30")),
                 QStringLiteral("DSN=m ; UID= u"));
        // The string's own setting stays where the program's overrode it for the connect.
        QCOMPARE(connect_rules::withoutAddedAttribute(QStringLiteral("DSN=m;CHARSET=cp932;UID=u;charset=utf8mb4"), QStringLiteral("CHARSET"),
                                                      QStringLiteral("utf8mb4")),
                 QStringLiteral("DSN=m;CHARSET=cp932;UID=u;"));
        // A driver that did not hand back the addition keeps the string's own.
        QCOMPARE(connect_rules::withoutAddedAttribute(QStringLiteral("DSN=m;CHARSET=cp932;UID=u"), QStringLiteral("CHARSET"), QStringLiteral("utf8mb4")),
                 QStringLiteral("DSN=m;CHARSET=cp932;UID=u"));
    }

    void repairCompleted_data()
    {
        QTest::addColumn<QString>("completed");
        QTest::addColumn<QString>("connectedWith");
        QTest::addColumn<QString>("expected");
        // A completed string with an empty DSN takes the DRIVER from the string used to connect,
        // and keeps the extra attributes the driver added, such as StepAPI=0.
        QTest::newRow("sqlite driver connection") << "DSN=;Database=/tmp/a.db;StepAPI=0;" << "DRIVER=SQLite3;Database=/tmp/a.db;"
                                                  << "DRIVER=SQLite3;Database=/tmp/a.db;StepAPI=0;";
        QTest::newRow("driver kept by the driver") << "DSN=;DRIVER={x};Database=a;" << "DRIVER={x};Database=a;" << "DRIVER={x};Database=a;";
        // A completed string that names its DSN is returned untouched, credentials included.
        QTest::newRow("sound string untouched") << "DSN=pg;UID=u;PWD=p" << "DSN=pg;" << "DSN=pg;UID=u;PWD=p";
    }
    void repairCompleted()
    {
        QFETCH(QString, completed);
        QFETCH(QString, connectedWith);
        QFETCH(QString, expected);
        QCOMPARE(connect_rules::repairCompleted(completed, connectedWith), expected);
    }

    void loginFailure_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("login");
        // State 28000 counts as a login failure whatever the message. For 08001 it depends on the
        // text: password failures count, and a refused connection does not.
        QTest::newRow("28000") << "28000" << "[ma-3.1.17]Access denied for user 'x'@'localhost'" << true;
        QTest::newRow("08001 password") << "08001" << "FATAL:  password authentication failed for user \"u\"" << true;
        QTest::newRow("08001 no password") << "08001" << "fe_sendauth: no password supplied" << true;
        QTest::newRow("08001 no server") << "08001" << "could not connect to server: Connection refused" << false;
        QTest::newRow("IM002") << "IM002" << "Data source name not found" << false;
    }
    void loginFailure()
    {
        QFETCH(QString, state);
        QFETCH(QString, message);
        QFETCH(bool, login);
        // Each row builds a single diagnostic record with native code 0, so only the state and the
        // message decide the result.
        QCOMPARE(connect_rules::isLoginFailure({DiagnosticRecord{state, 0, message}}), login);
    }
};

QTEST_GUILESS_MAIN(TestConnectRules)
#include "test_connect_rules.moc"
