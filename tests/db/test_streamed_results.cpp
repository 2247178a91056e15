#include "common/connection_string.h"
#include "core/settings.h"
#include "db/driver_kind.h"
#include "db/odbc_session.h"
#include "db/psqlodbc_options.h"
#include "support/backends.h"
#include "support/scripted_prompts.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sqlext.h>

namespace {

// The section of an ini text, from its header to the next one.
QString section(const QString &ini, const QString &name)
{
    const qsizetype start = ini.indexOf(u'[' + name + u']');
    if (start < 0)
        return {};
    const qsizetype next = ini.indexOf(QStringLiteral("\n["), start);
    return ini.mid(start, next < 0 ? -1 : next + 1 - start);
}

// A copy of a data source under another name, without the given keys and
// with the lines added.
QString variant(const QString &ini, const QString &from, const QString &to, const QStringList &dropped,
                const QStringList &added = {})
{
    QStringList lines = section(ini, from).split(u'\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    lines[0] = u'[' + to + u']';
    lines.removeIf([&](const QString &line) {
        return dropped.contains(line.section(u'=', 0, 0).trimmed(), Qt::CaseInsensitive);
    });
    return (lines + added).join(u'\n') + QStringLiteral("\n\n");
}

// Whether the connection's results come a few rows at a time rather than
// whole: the SQLite driver steps only with a forward-only cursor, and
// psqlODBC knows no row count before the end of a cursor it reads in batches.
bool streams(OdbcSession &session)
{
    if (!session.allocStatement())
        return false;
    void *stmt = session.stmtHandle.get();
    bool streaming = false;
    if (driverKind(session.connHandle.get()) == DriverKind::SQLite) {
        SQLULEN type = SQL_CURSOR_STATIC;
        SQLGetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr);
        streaming = type == SQL_CURSOR_FORWARD_ONLY;
    }
    SQLCHAR select[] = "SELECT 伝票番号 FROM 売上";
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, select, SQL_NTS)))
        return false;
    if (driverKind(session.connHandle.get()) == DriverKind::PsqlOdbc) {
        SQLLEN rows = 0;
        SQLRowCount(stmt, &rows);
        streaming = rows == -1;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    int fetched = 0;
    while (SQL_SUCCEEDED(SQLFetch(stmt)))
        ++fetched;
    session.closeCursor();
    return streaming && fetched == 8 && columns == 1;
}

} // namespace

class TestStreamedResults : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Data sources as users have them, beside the test ones (which set the
    // options themselves), in a private odbc.ini.
    void initTestCase()
    {
        QFile original(qEnvironmentVariable("ODBCINI"));
        if (!original.open(QIODevice::ReadOnly))
            QSKIP(qPrintable(noBackendsMessage()));
        const QString ini = QString::fromUtf8(original.readAll());
        const QString sqlite = qEnvironmentVariable("TORVEL_TEST_SQLITE_DSN");
        const QString pg = qEnvironmentVariable("TORVEL_TEST_PG_DSN");
        const QStringList cursor = {QStringLiteral("UseDeclareFetch"), QStringLiteral("Fetch")};
        const QString extra = variant(ini, sqlite, QStringLiteral("AsIsSQLite"), {QStringLiteral("StepAPI")})
                              + variant(ini, sqlite, QStringLiteral("NoStepSQLite"), {QStringLiteral("StepAPI")}, {QStringLiteral("StepAPI=0")})
                              + variant(ini, pg, QStringLiteral("AsIsPg"), cursor)
                              + variant(ini, pg, QStringLiteral("Fetch500Pg"), cursor, {QStringLiteral("Fetch=500")})
                              + variant(ini, pg, QStringLiteral("NoCursorPg"), cursor, {QStringLiteral("UseDeclareFetch=0")});
        QFile copy(m_dir.filePath(QStringLiteral("odbc.ini")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write((ini + QStringLiteral("\n") + extra).toUtf8());
        copy.close();
        qputenv("ODBCINI", QFile::encodeName(copy.fileName()));
    }

    // The program asks for stepping or a server-side cursor where the data
    // source leaves it unsaid, leaves the data source's own choice alone,
    // and the completed string it keeps never carries what it asked for.
    void connectionStreams_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<int>("fetchRows");
        const QString login = QStringLiteral("UID=%1;PWD=%2;").arg(qEnvironmentVariable("TORVEL_TEST_PG_USER"),
                                                                  qEnvironmentVariable("TORVEL_TEST_PG_PASSWORD"));
        const QString pgServer = QStringLiteral("Servername=127.0.0.1;Port=%1;Database=torvel;").arg(qEnvironmentVariable("TORVEL_TEST_PG_PORT"));
        const QString sqliteFile = QStringLiteral("Database=%1;").arg(qEnvironmentVariable("TORVEL_TEST_SQLITE_DB"));
        QTest::newRow("SQLite data source without StepAPI") << "sqlite" << "DSN=AsIsSQLite;" << true << 0;
        QTest::newRow("SQLite driver string") << "sqlite" << "DRIVER=TorvelSQLite3;" + sqliteFile << true << 0;
        QTest::newRow("SQLite data source with StepAPI=1") << "sqlite" << "DSN=" + qEnvironmentVariable("TORVEL_TEST_SQLITE_DSN") + u';' << true << 0;
        QTest::newRow("SQLite data source with StepAPI=0") << "sqlite" << "DSN=NoStepSQLite;" << false << 0;
        QTest::newRow("SQLite string with StepAPI=0") << "sqlite" << "DSN=AsIsSQLite;StepAPI=0;" << false << 0;
        QTest::newRow("PostgreSQL data source without UseDeclareFetch") << "postgresql" << "DSN=AsIsPg;" + login << true << 1000;
        QTest::newRow("PostgreSQL driver string") << "postgresql" << "DRIVER=TorvelPostgreSQL;" + pgServer + login << true << 1000;
        QTest::newRow("PostgreSQL data source with Fetch only") << "postgresql" << "DSN=Fetch500Pg;" + login << true << 500;
        QTest::newRow("PostgreSQL data source with its cursor") << "postgresql" << qEnvironmentVariable("TORVEL_TEST_PG_CONN") << true << 1000;
        QTest::newRow("PostgreSQL data source with UseDeclareFetch=0") << "postgresql" << "DSN=NoCursorPg;" + login << false << 100;
    }
    void connectionStreams()
    {
        QFETCH(QString, backend);
        QFETCH(QString, connection);
        QFETCH(bool, streaming);
        QFETCH(int, fetchRows);
        if (!testBackend(backend))
            QSKIP(qPrintable(noBackendsMessage()));
        ScriptedPrompts prompts;
        OdbcSession session(prompts);
        session.Odbc_Open();
        Settings settings;
        settings.connectionString = connection;
        QCOMPARE(session.Odbc_Connect(settings.connectionString), qint16(0));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(streams(session), streaming);
        if (backend == QLatin1String("postgresql"))
            QCOMPARE(psqlodbc::cursorOptions(session.connHandle.get()).fetchRows, fetchRows);

        // What is kept (and written to the settings and condition files) is
        // the string as the driver completed it for the user's own string.
        const QString kept = settings.connectionString;
        if (!connection.contains(QStringLiteral("StepAPI=1"), Qt::CaseInsensitive) && !connection.startsWith(QStringLiteral("DSN=TorvelTest")))
            QVERIFY2(!kept.contains(QRegularExpression(QStringLiteral("(StepAPI|UseDeclareFetch)=1|Fetch=1000"),
                                                      QRegularExpression::CaseInsensitiveOption)),
                     qPrintable(kept));
        // And it leads to the same behaviour the next time.
        session.Odbc_Disconnect();
        QCOMPARE(session.Odbc_Connect(settings.connectionString), qint16(0));
        QCOMPARE(settings.connectionString, kept);
        QCOMPARE(streams(session), streaming);
        session.Odbc_Close();
    }
};

QTEST_GUILESS_MAIN(TestStreamedResults)
#include "test_streamed_results.moc"
