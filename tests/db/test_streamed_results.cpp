#include "common/connection_string.h"
#include "core/session_connect.h"
#include "core/settings.h"
#include "db/odbc_catalog.h"
#include "db/driver_kind.h"
#include "db/odbc_session.h"
#include "db/psqlodbc_options.h"
#include "db/streamed_results.h"
#include "support/backends.h"
#include "support/scripted_prompts.h"
#include "support/statement_watch.h"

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
    DbResult<Cursor> cursor = session.openCursor();
    if (!cursor.ok())
        return false;
    StatementWatch watch(session);
    if (!cursor->execute(QStringLiteral("SELECT 伝票番号 FROM 売上")).ok())
        return false;
    void *stmt = watch.statement();
    bool streaming = false;
    if (driverKind(session.connectionHandle()) == DriverKind::SQLite) {
        SQLULEN type = SQL_CURSOR_STATIC;
        SQLGetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, &type, 0, nullptr);
        streaming = type == SQL_CURSOR_FORWARD_ONLY;
    }
    if (driverKind(session.connectionHandle()) == DriverKind::PsqlOdbc) {
        SQLLEN rows = 0;
        SQLRowCount(stmt, &rows);
        streaming = rows == -1;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    int fetched = 0;
    while (SQL_SUCCEEDED(SQLFetch(stmt)))
        ++fetched;
    cursor->close();
    return streaming && fetched == 8 && columns == 1;
}

// What the program reads from the sales table through every kind of call:
// the catalog, a value list and an export's rows.
QStringList everythingRead(OdbcSession &session)
{
    QStringList read;
    OdbcCatalog catalog(session);
    const TableListing tables = catalog.listTables();
    for (const TableEntry &table : tables.tables) {
        if (table.name != QStringLiteral("売上"))
            continue;
        for (const ColumnEntry &column : catalog.listColumns(table, tables.hasOwners).columns)
            read << QStringLiteral("column ") + column.name;
    }
    const DistinctValueListing values = catalog.listValues(QStringLiteral("SELECT DISTINCT 商品名 FROM 売上 ORDER BY 商品名"));
    read << QStringLiteral("values ") + values.values.join(u'|');
    DbResult<Cursor> opened = session.openCursor();
    if (!opened.ok())
        return read << QStringLiteral("no statement");
    Cursor &cursor = opened.value();
    if (!cursor.execute(QStringLiteral("SELECT 伝票番号, 商品名 FROM 売上 ORDER BY 伝票番号")).clean())
        return read << QStringLiteral("statement failed");
    cursor.fetchInBlocks(0);
    while (cursor.fetch().ok())
        read << QString::fromUtf8(cursor.read(1)->bytes.toByteArray()) + u',' + QString::fromUtf8(cursor.read(2)->bytes.toByteArray());
    cursor.close();
    return read;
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
        const QString maria = qEnvironmentVariable("TORVEL_TEST_MARIA_DSN");
        const QStringList cursor = {QStringLiteral("UseDeclareFetch"), QStringLiteral("Fetch")};
        const QString extra = variant(ini, sqlite, QStringLiteral("AsIsSQLite"), {QStringLiteral("StepAPI")})
                              + variant(ini, sqlite, QStringLiteral("NoStepSQLite"), {QStringLiteral("StepAPI")}, {QStringLiteral("StepAPI=0")})
                              + variant(ini, pg, QStringLiteral("AsIsPg"), cursor)
                              + variant(ini, pg, QStringLiteral("Fetch500Pg"), cursor, {QStringLiteral("Fetch=500")})
                              + variant(ini, pg, QStringLiteral("NoCursorPg"), cursor, {QStringLiteral("UseDeclareFetch=0")})
                              + variant(ini, maria, QStringLiteral("AsIsMaria"), {})
                              + variant(ini, maria, QStringLiteral("NoCacheMaria"), {}, {QStringLiteral("NO_CACHE=0")})
                              + variant(ini, maria, QStringLiteral("ForwardMaria"), {}, {QStringLiteral("FORWARDONLY=1")})
                              + variant(ini, maria, QStringLiteral("OptionMaria"), {}, {QStringLiteral("OPTION=3")});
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
        OdbcSession session;
        Odbc_Open(session, prompts);
        Settings settings;
        settings.connectionString = connection;
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(0));
        QVERIFY(prompts.messages.isEmpty());
        QCOMPARE(streams(session), streaming);
        if (backend == QLatin1String("postgresql"))
            QCOMPARE(psqlodbc::cursorOptions(session.connectionHandle()).fetchRows, fetchRows);

        // What is kept (and written to the settings and condition files) is
        // the string as the driver completed it for the user's own string.
        const QString kept = settings.connectionString;
        if (!connection.contains(QStringLiteral("StepAPI=1"), Qt::CaseInsensitive) && !connection.startsWith(QStringLiteral("DSN=TorvelTest")))
            QVERIFY2(!kept.contains(QRegularExpression(QStringLiteral("(StepAPI|UseDeclareFetch)=1|Fetch=1000"),
                                                      QRegularExpression::CaseInsensitiveOption)),
                     qPrintable(kept));
        // And it leads to the same behaviour the next time.
        session.Odbc_Disconnect();
        QCOMPARE(Odbc_Connect(session, prompts, settings.connectionString), qint16(0));
        QCOMPARE(settings.connectionString, kept);
        QCOMPARE(streams(session), streaming);
        session.Odbc_Close();
    }

    // Which driver a string leads to, before connecting: the program gives
    // MariaDB's driver its login timeout in the string.
    void driverKindBeforeConnecting_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<int>("kind");
        QTest::newRow("MariaDB data source") << "DSN=AsIsMaria;UID=u;" << int(DriverKind::MariaDb);
        QTest::newRow("MariaDB driver by name") << "DRIVER=TorvelMariaDB;Server=h;" << int(DriverKind::MariaDb);
        QTest::newRow("MariaDB driver by path") << "DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so};" << int(DriverKind::MariaDb);
        QTest::newRow("PostgreSQL data source") << "DSN=AsIsPg;" << int(DriverKind::PsqlOdbc);
        QTest::newRow("SQLite data source") << "dsn=AsIsSQLite" << int(DriverKind::SQLite);
        QTest::newRow("MDB Tools driver") << "DRIVER=TorvelMDBTools;Database=/x.mdb;" << int(DriverKind::Other);
        QTest::newRow("unknown data source") << "DSN=NoSuchTorvelSource;" << int(DriverKind::Other);
        QTest::newRow("unknown driver") << "DRIVER=NoSuchDriver;" << int(DriverKind::Other);
        QTest::newRow("nothing named") << "UID=u;" << int(DriverKind::Other);
    }
    void driverKindBeforeConnecting()
    {
        QFETCH(QString, connection);
        QFETCH(int, kind);
        if (!testBackend(QStringLiteral("mariadb")))
            QSKIP(qPrintable(noBackendsMessage()));
        QCOMPARE(int(driverKindOf(connection)), kind);
    }

    // MariaDB Connector/ODBC streams on request from 3.1.17 on; Debian 12
    // ships 3.1.15. The driver's version as SQL_DRIVER_VER gives it.
    void mariaDbVersionRule_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("streams");
        QTest::newRow("3.1.15, Debian 12") << "03.01.0015" << false;
        QTest::newRow("3.1.16") << "03.01.0016" << false;
        QTest::newRow("3.1.17") << "03.01.0017" << true;
        QTest::newRow("3.1.22") << "03.01.0022" << true;
        QTest::newRow("3.1.100") << "03.01.0100" << true;
        QTest::newRow("3.2.0") << "03.02.0000" << true;
        QTest::newRow("3.0.99") << "03.00.0099" << false;
        QTest::newRow("2.9.9999") << "02.09.9999" << false;
        QTest::newRow("4.0.0") << "04.00.0000" << true;
        QTest::newRow("short groups") << "3.1.17" << true;
        QTest::newRow("blanks around") << " 03.01.0017 " << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("two groups") << "03.01" << false;
        QTest::newRow("four groups") << "03.01.0017.1" << false;
        QTest::newRow("suffix") << "03.01.0017-beta" << false;
        QTest::newRow("group too long") << "03.01.00017" << false;
        QTest::newRow("empty group") << "03..0017" << false;
        QTest::newRow("sign") << "03.+1.0017" << false;
        QTest::newRow("full-width digits") << "０３.０１.００１７" << false;
        QTest::newRow("words") << "three.one.seventeen" << false;
    }
    void mariaDbVersionRule()
    {
        QFETCH(QString, version);
        QFETCH(bool, streams);
        QCOMPARE(streamed_results::mariaDbStreams(version), streams);
    }

    // The options are added at the end, where they win over the string's own
    // keys, unless the string or the data source says anything of streaming.
    void mariaDbStreamingConnection_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("streaming"); // empty: left as it is
        const QString added = QStringLiteral("NO_CACHE=1;FORWARDONLY=1;");
        const QString server = QStringLiteral("DRIVER=TorvelMariaDB;Server=127.0.0.1;UID=u;PWD={p;w};");
        QTest::newRow("driver string") << server << server + added;
        QTest::newRow("data source without the keys") << "DSN=AsIsMaria;UID=u;" << "DSN=AsIsMaria;UID=u;" + added;
        QTest::newRow("string with NO_CACHE=0") << server + "NO_CACHE=0;" << "";
        QTest::newRow("string with streamrs=1") << server + "streamrs=1;" << "";
        QTest::newRow("string with FORWARDONLY=0") << server + "FORWARDONLY=0;" << "";
        QTest::newRow("string with OPTION") << server + "OPTION=3;" << "";
        QTest::newRow("string with OPTIONS") << server + "Options=3;" << "";
        QTest::newRow("data source with NO_CACHE=0") << "DSN=NoCacheMaria;" << "";
        QTest::newRow("data source with FORWARDONLY=1") << "DSN=ForwardMaria;" << "";
        QTest::newRow("data source with OPTION") << "DSN=OptionMaria;" << "";
    }
    void mariaDbStreamingConnection()
    {
        QFETCH(QString, connection);
        QFETCH(QString, streaming);
        if (!testBackend(QStringLiteral("mariadb")))
            QSKIP(qPrintable(noBackendsMessage()));
        QCOMPARE(streamed_results::mariaDbStreamingConnection(connection).value_or(QString()), streaming);
    }

    // Debian 12's driver knows no NO_CACHE and buffers every result whatever
    // it is asked: the options must change nothing it reads, through any of
    // the program's calls. FORWARDONLY, which it knows, reaches it.
    void mariaDbStreamingOptionsAreHarmless()
    {
        const std::optional<Backend> backend = testBackend(QStringLiteral("mariadb"));
        if (!backend)
            QSKIP(qPrintable(noBackendsMessage()));
        QStringList read[2];
        for (const bool streaming : {false, true}) {
            ScriptedPrompts prompts;
            OdbcSession session;
            Odbc_Open(session, prompts);
            QString connection = streaming ? *streamed_results::mariaDbStreamingConnection(backend->connectionString)
                                           : backend->connectionString;
            const QString given = connection;
            QCOMPARE(Odbc_Connect(session, prompts, connection), qint16(0));
            // The driver hands the string back as it got it: nothing the
            // program added for the login timeout or for streaming stays.
            QCOMPARE(connection, given);
            char version[32] = {};
            QVERIFY(SQL_SUCCEEDED(SQLGetInfo(session.connectionHandle(), SQL_DRIVER_VER, version, sizeof version, nullptr)));
            if (!streaming && streamed_results::mariaDbStreams(QString::fromLatin1(version)))
                QSKIP("this MariaDB driver streams; the test is for one that does not");
            SQLHSTMT probe = nullptr;
            QVERIFY(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, session.connectionHandle(), &probe)));
            SQLULEN cursorType = 0;
            const bool typeRead = SQL_SUCCEEDED(SQLGetStmtAttr(probe, SQL_ATTR_CURSOR_TYPE, &cursorType, 0, nullptr));
            SQLFreeHandle(SQL_HANDLE_STMT, probe);
            QVERIFY(typeRead);
            QCOMPARE(cursorType, SQLULEN(streaming ? SQL_CURSOR_FORWARD_ONLY : SQL_CURSOR_STATIC));
            read[streaming] = everythingRead(session);
            QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.join(u'|')));
            session.Odbc_Close();
        }
        QVERIFY(read[0].size() > 10);
        QCOMPARE(read[1], read[0]);
    }
};

QTEST_GUILESS_MAIN(TestStreamedResults)
#include "test_streamed_results.moc"
