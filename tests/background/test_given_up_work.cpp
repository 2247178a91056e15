// Work given up inside a driver call: the call comes back later, on its own
// thread, and must then touch nothing the program has moved on with; its
// connection is given back to the server as soon as its driver returns, and
// a cancel the driver honours keeps the connection. A loopback proxy holds
// the server's answers back, so that the driver calls wait on purpose.
#include "background/background_work.h"
#include "db/left_handles.h"
#include "db/odbc_catalog.h"
#include "db/odbc_session.h"
#include "support/backends.h"
#include "support/delaying_proxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The backend's connection string through the proxy.
QString throughProxy(const Backend &backend, quint16 port)
{
    return backend.connectionString + u";Servername=127.0.0.1;Server=127.0.0.1;Port=%1;"_s.arg(port);
}

quint16 serverPort(const Backend &backend)
{
    return quint16(qEnvironmentVariableIntValue(backend.name == u"postgresql"_s ? "TORVEL_TEST_PG_PORT" : "TORVEL_TEST_MARIA_PORT"));
}

// A session of its own, connected, for looking at the server.
struct Probe {
    OdbcSession session;
    explicit Probe(const QString &connectionString)
    {
        if (!session.open().ok() || !session.connect(connectionString).ok())
            qFatal("the probe cannot connect");
    }
    ~Probe() { session.Odbc_Close(); }
    QStringList column(const QString &statement)
    {
        QStringList values;
        DbResult<Cursor> cursor = session.openCursor();
        if (!cursor.ok() || !cursor->execute(statement).ok())
            qFatal("%s", qPrintable(statement));
        while (cursor->fetch().ok()) {
            const DbResult<ColumnReader::Value> value = cursor->read(1);
            values << (value.ok() ? QString::fromUtf8(value->bytes.toByteArray()) : QString());
        }
        cursor->close();
        return values;
    }
};

// The server's sessions that came through the proxy and are still there.
int sessionsThrough(Probe &probe, DelayingProxy &proxy, const QString &backendName)
{
    QSet<QString> ports;
    for (const quint16 port : proxy.serverSidePorts())
        ports << QString::number(port);
    int count = 0;
    if (backendName == u"postgresql"_s) {
        for (const QString &port : probe.column(u"SELECT client_port::text FROM pg_stat_activity WHERE client_port IS NOT NULL"_s))
            count += ports.contains(port) ? 1 : 0;
    } else {
        for (const QString &host : probe.column(u"SELECT HOST FROM information_schema.PROCESSLIST"_s))
            count += ports.contains(host.section(u':', -1)) ? 1 : 0;
    }
    return count;
}

// Runs the work as the designer does, pressing cancel after cancelAfterMs.
BackgroundWork::Ending runCancelled(OdbcSession &session, int cancelAfterMs, const std::function<void()> &work,
                                    BackgroundWork::Cancel cancel = BackgroundWork::Cancel::AskDriver)
{
    RunControl control;
    QTimer::singleShot(cancelAfterMs, [&control] { control.cancel(); });
    return BackgroundWork::run(session, control, [&work](const std::atomic<bool> &) { work(); }, {}, cancel);
}

} // namespace

class TestGivenUpWork : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A connect given up at half a second succeeds three seconds later,
    // while statements run on the connection made since: they end normally,
    // and the late connection is disconnected by its own worker.
    void lateConnectLeavesTheNewConnectionAlone()
    {
        REQUIRE_BACKEND("postgresql");
        DelayingProxy proxy(serverPort(*backend));
        Probe probe(backend->connectionString);
        OdbcSession session;
        QVERIFY(session.open().ok());

        proxy.setDelay(1000); // each of the connect's round trips
        QElapsedTimer clock;
        clock.start();
        const BackgroundWork::Ending ending = runCancelled(
            session, 500, [&] { session.connect(throughProxy(*backend, proxy.port())); }, BackgroundWork::Cancel::LeaveCall);
        QVERIFY(ending.abandoned);
        QVERIFY(ending.connectionBusy);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(LeftHandles::anyPending());

        // The designer connects again, directly, and works on while the
        // given-up connect comes back.
        QVERIFY(session.connect(backend->connectionString).ok());
        int statements = 0;
        bool cameBack = false;
        for (int after = 0; after < 20; ++statements) {
            DbResult<Cursor> cursor = session.openCursor();
            QVERIFY(cursor.ok());
            QVERIFY(cursor->execute(u"SELECT g FROM generate_series(1, 200) AS g"_s).ok());
            int rows = 0;
            while (cursor->fetch().clean())
                ++rows;
            QCOMPARE(rows, 200);
            QVERIFY(cursor->close().clean());
            cameBack = cameBack || !LeftHandles::anyPending();
            after += cameBack ? 1 : 0;
            QVERIFY2(clock.elapsed() < 60000, "the given-up connect never came back");
        }
        QVERIFY(cameBack);
        QVERIFY(clock.elapsed() > 2500); // the late connect did come back during the statements
        // Its connection was given back to the server.
        QTRY_COMPARE_WITH_TIMEOUT(sessionsThrough(probe, proxy, backend->name), 0, 10000);
        session.Odbc_Close();
    }

    // The program ends while a call it gave up is still in its driver: the
    // session frees what it can, but not the environment under that call,
    // whose worker frees its own connection on the environment once the
    // driver returns.
    void closingLeavesTheEnvironmentToACallInItsDriver()
    {
        REQUIRE_BACKEND("postgresql");
        auto proxy = std::make_unique<DelayingProxy>(serverPort(*backend));
        proxy->holdAfter("held_by_the_proxy");
        OdbcSession session;
        QVERIFY(session.open().ok());
        QVERIFY(session.connect(throughProxy(*backend, proxy->port())).ok());
        const BackgroundWork::Ending ending = runCancelled(
            session, 300,
            [&] {
                DbResult<Cursor> cursor = session.openCursor();
                if (cursor.ok())
                    cursor->execute(u"SELECT 'held_by_the_proxy'"_s);
            },
            BackgroundWork::Cancel::LeaveCall);
        QVERIFY(ending.abandoned);
        QVERIFY(LeftHandles::anyPending());
        session.Odbc_Close();
        QVERIFY(!session.isOpen());
        // The server's answer never comes; the connection ends under the
        // driver, which returns, and the worker frees its handles.
        proxy.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!LeftHandles::anyPending(), 30000);
    }

    void cancelledWorkGivesItsConnectionsBack_data()
    {
        QTest::addColumn<QString>("backendName");
        QTest::addColumn<QString>("slowStatement");
        QTest::newRow("postgresql") << u"postgresql"_s << u"SELECT pg_sleep(30)::text"_s;
        QTest::newRow("mariadb") << u"mariadb"_s << u"SELECT CAST(SLEEP(30) AS CHAR)"_s;
    }
    // Five cancelled slow exports and five cancelled value lists, half of
    // them with the server's answer held back past the grace: once every
    // driver call has returned, the designer holds one session.
    void cancelledWorkGivesItsConnectionsBack()
    {
        QFETCH(QString, backendName);
        QFETCH(QString, slowStatement);
        const std::optional<Backend> backend = testBackend(backendName);
        if (!backend)
            QSKIP(qPrintable(missingBackendMessage(backendName)));
        DelayingProxy proxy(serverPort(*backend));
        Probe probe(backend->connectionString);
        OdbcSession session;
        OdbcCatalog catalog(session);
        QVERIFY(session.open().ok());
        const QString proxied = throughProxy(*backend, proxy.port());
        QVERIFY(session.connect(proxied).ok());
        QCOMPARE(sessionsThrough(probe, proxy, backendName), 1);

        for (int round = 0; round < 10; ++round) {
            const bool exportRun = round % 2 == 0;
            const bool heldBack = round % 4 >= 2;
            proxy.setDelay(0);
            std::function<void()> work;
            if (exportRun) {
                work = [&] {
                    DbResult<Cursor> cursor = session.openCursor();
                    if (!cursor.ok() || !cursor->execute(slowStatement).ok())
                        return;
                    while (cursor->fetch().clean())
                        cursor->read(1);
                    cursor->close();
                };
            } else {
                work = [&] { catalog.listValues(slowStatement); };
            }
            // Held back, the cancel's effect comes after the grace: the call is given up.
            QTimer::singleShot(200, [&] {
                if (heldBack)
                    proxy.setDelay(1500);
            });
            QElapsedTimer clock;
            clock.start();
            const BackgroundWork::Ending ending = runCancelled(session, 400, work);
            QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
            proxy.setDelay(0);
            if (!heldBack) {
                // The driver honoured the cancel: the connection stays, with no reconnect.
                QVERIFY(!ending.abandoned);
                QVERIFY(!ending.connectionBusy);
            }
            if (ending.connectionBusy)
                QVERIFY(session.connect(proxied).ok());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!LeftHandles::anyPending(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(sessionsThrough(probe, proxy, backendName), 1, 10000);
        session.Odbc_Close();
        QTRY_COMPARE_WITH_TIMEOUT(sessionsThrough(probe, proxy, backendName), 0, 10000);
    }
};

QTEST_MAIN(TestGivenUpWork)
#include "test_given_up_work.moc"
