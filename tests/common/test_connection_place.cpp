/*
 * Tests connection_place::check, refusalMessage and destination with an OdbcIni built from fixed
 * entries, not from the system's odbc.ini. initTestCase creates two empty SQLite files in a
 * temporary folder before any row runs. In each row, the %db, %other and %missing markers are
 * replaced with paths in that folder before the call. check rows give a connection string and the
 * attribute expected to be refused, or an empty string when it passes. destination rows give the
 * expected host:port, socket path or file. ini() captures m_db, so it gives meaningful entries
 * only after initTestCase.
 */
#include "common/connection_place.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

// A condition file's string that names a data source may repeat the entry,
// as the drivers' completed strings do, but not lead anywhere else. The
// entries here are given as data; the batch tests read the real odbc.ini.
class TestConnectionPlace : public QObject {
    Q_OBJECT
private:
    // Holds both SQLite files and the never-created missing.db; it is removed with the test
    // object.
    QTemporaryDir m_dir;
    QString m_db;    // an SQLite file that exists
    // Exists only so a row can show that a file other than the entry's is refused.
    QString m_other; // another one

    // Builds the two lookups that check and destination read: dataSourceValue gives one value of
    // an entry, and driverLibrary gives the library path for a driver name.
    connection_place::OdbcIni ini() const
    {
        // Keys are stored in lower case because dataSourceValue lowers the key it is asked for.
        // Data source names must match exactly. LiteWal names its driver by library path rather
        // than by a registered name.
        const QMap<QString, QMap<QString, QString>> entries = {
            {QStringLiteral("Pg"), {{QStringLiteral("driver"), QStringLiteral("TorvelPostgreSQL")},
                                    {QStringLiteral("servername"), QStringLiteral("127.0.0.1")},
                                    {QStringLiteral("port"), QStringLiteral("55432")},
                                    {QStringLiteral("database"), QStringLiteral("torvel")}}},
            {QStringLiteral("PgBare"), {{QStringLiteral("driver"), QStringLiteral("TorvelPostgreSQL")},
                                        {QStringLiteral("servername"), QStringLiteral("db.example")}}},
            {QStringLiteral("Maria"), {{QStringLiteral("driver"), QStringLiteral("TorvelMariaDB")},
                                       {QStringLiteral("server"), QStringLiteral("127.0.0.1")},
                                       {QStringLiteral("port"), QStringLiteral("53306")},
                                       {QStringLiteral("database"), QStringLiteral("torvel")}}},
            {QStringLiteral("MariaSocket"), {{QStringLiteral("driver"), QStringLiteral("TorvelMariaDB")},
                                             {QStringLiteral("socket"), QStringLiteral("/run/m.sock")}}},
            {QStringLiteral("Lite"), {{QStringLiteral("driver"), QStringLiteral("TorvelSQLite3")},
                                      {QStringLiteral("database"), m_db}}},
            {QStringLiteral("LiteWal"), {{QStringLiteral("driver"), QStringLiteral("/usr/lib/odbc/libsqlite3odbc.so")},
                                         {QStringLiteral("database"), m_db},
                                         {QStringLiteral("journalmode"), QStringLiteral("WAL")}}},
        };
        connection_place::OdbcIni ini;
        // Captures entries by value so the lambda outlives this function. It returns nullopt both
        // for an unknown data source and for a key the entry lacks, so a silent entry differs from
        // one holding an empty value.
        ini.dataSourceValue = [entries](const QString &dataSource, const QString &key) -> std::optional<QString> {
            const auto entry = entries.find(dataSource);
            // For example, "Servername" is looked up as "servername": Pg has it and Maria does
            // not.
            if (entry == entries.end() || !entry->contains(key.toLower()))
                return std::nullopt;
            return entry->value(key.toLower());
        };
        // A name not listed here, such as a library path, gets an empty QString from QMap::value.
        ini.driverLibrary = [](const QString &driver) {
            const QMap<QString, QString> libraries = {
                {QStringLiteral("TorvelPostgreSQL"), QStringLiteral("/usr/lib/odbc/psqlodbcw.so")},
                {QStringLiteral("TorvelMariaDB"), QStringLiteral("/usr/lib/odbc/libmaodbc.so")},
                {QStringLiteral("TorvelSQLite3"), QStringLiteral("/usr/lib/odbc/libsqlite3odbc.so")},
            };
            return libraries.value(driver);
        };
        return ini;
    }

private Q_SLOTS:
    // Opening a file WriteOnly creates it empty, so rows that need an existing file find one.
    // missing.db is never created.
    void initTestCase()
    {
        m_db = m_dir.filePath(QStringLiteral("t.db"));
        m_other = m_dir.filePath(QStringLiteral("other.db"));
        for (const QString &path : {m_db, m_other}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void check_data()
    {
        QTest::addColumn<QString>("text");     // "%db", "%other" and "%missing" stand for files
        QTest::addColumn<QString>("refused");  // the attribute, "" when it passes
        QTest::addColumn<bool>("missingFile"); // refused for a file that is not there

        // What the drivers complete the entries to, and so what saved designs hold.
        QTest::newRow("psqlodbc completed")
            << "DSN=Pg;DATABASE=torvel;SERVER=127.0.0.1;PORT=55432;UID=torvel;SSLmode=disable;ReadOnly=0;Protocol=7.4;"
               "Fetch=1000;Debug=0;CommLog=0;UseDeclareFetch=1;" << "" << false;
        // PgBare stores no port or sslmode; the row expects 5432 and disable to match what the
        // entry already means.
        QTest::newRow("psqlodbc completed, port and sslmode by default") << "DSN=PgBare;SERVER=db.example;PORT=5432;SSLmode=disable;" << "" << false;
        QTest::newRow("mariadb completed") << "DSN=Maria;UID=torvel;" << "" << false;
        QTest::newRow("sqlite completed")
            << "DSN=Lite;Database=%db;StepAPI=1;Timeout=5000;SyncPragma=NORMAL;NoTXN=;ShortNames=;LongNames=;NoCreat=;"
               "NoWCHAR=;FKSupport=;Tracefile=;JournalMode=;LoadExt=;BigInt=;JDConv=;" << "" << false;
        QTest::newRow("sqlite completed, journal of the entry") << "DSN=LiteWal;Database=%db;SyncPragma=NORMAL;JournalMode=WAL;" << "" << false;
        // Key names compare regardless of case, braces around a value do not count, and DB is
        // accepted for the entry's database key.
        QTest::newRow("equal to the entry, other key case and braces") << "DSN=Maria;server={127.0.0.1};Port=53306;DB=torvel" << "" << false;
        QTest::newRow("keyword values without regard to case") << "DSN=PgBare;sslmode=DISABLE;port=5432" << "" << false;
        QTest::newRow("pragma without regard to case") << "DSN=Lite;syncpragma=normal" << "" << false;
        // For these SQLite keys an empty value is expected to leave the entry's own value in
        // force, so it passes.
        QTest::newRow("sqlite empty values keep the entry") << "DSN=Lite;Database=;JournalMode=;SyncPragma=" << "" << false;
        // PgBare stores no port or sslmode, and an empty value for them is expected to pass.
        QTest::newRow("empty where the entry is silent") << "DSN=PgBare;Port=;SSLmode=" << "" << false;

        QTest::newRow("other server") << "DSN=Pg;Servername=evil.example;Port=55432" << "Servername" << false;
        QTest::newRow("other server, psqlodbc's short key") << "DSN=Pg;SERVER=evil.example" << "SERVER" << false;
        QTest::newRow("other server in braces") << "DSN=Pg;Server={evil.example}" << "Server" << false;
        QTest::newRow("other port") << "DSN=Pg;Port=5432" << "Port" << false;
        QTest::newRow("other database") << "DSN=Pg;Database=postgres" << "Database" << false;
        // Unlike the SQLite keys, an empty server or port is refused, since the driver would then
        // use its default rather than the entry's value.
        QTest::newRow("empty server: the local default") << "DSN=Pg;Servername=" << "Servername" << false;
        // The value is a single blank, which still counts as empty.
        QTest::newRow("empty port: the default port") << "DSN=Maria;PORT= " << "PORT" << false;
        QTest::newRow("ssl mode") << "DSN=Pg;SSLmode=allow" << "SSLmode" << false;
        QTest::newRow("ssl mode, short key") << "DSN=PgBare;CA=require" << "CA" << false;
        QTest::newRow("mariadb socket") << "DSN=Maria;SOCKET=/tmp/evil.sock" << "SOCKET" << false;
        // The same socket path as MariaSocket's entry passes; the same key with another path on
        // Maria is refused.
        QTest::newRow("mariadb socket of its own") << "DSN=MariaSocket;SOCKET=/run/m.sock" << "" << false;
        QTest::newRow("mariadb server name alias") << "DSN=Maria;SERVERNAME=evil.example" << "SERVERNAME" << false;
        QTest::newRow("mariadb database alias") << "DSN=Maria;DB=mysql" << "DB" << false;
        QTest::newRow("mariadb tls off") << "DSN=Maria;SSLVERIFY=0" << "SSLVERIFY" << false;
        QTest::newRow("other driver") << "DSN=Pg;DRIVER=TorvelMariaDB" << "DRIVER" << false;
        // MariaDB reads no entry beside a driver, even its own: the password
        // would go to the local default server.
        QTest::newRow("the entry's own driver beside it") << "DSN=Maria;DRIVER={TorvelMariaDB};" << "DRIVER" << false;
        // Order does not matter: DRIVER before DSN is refused too.
        QTest::newRow("the entry's own driver before it") << "DRIVER=TorvelMariaDB;DSN=Maria;UID=torvel" << "DRIVER" << false;
        QTest::newRow("driver beside a postgresql data source") << "DSN=Pg;DRIVER=TorvelPostgreSQL" << "DRIVER" << false;
        QTest::newRow("driver beside an sqlite data source") << "DSN=Lite;Driver=TorvelSQLite3;Database=%db" << "Driver" << false;
        QTest::newRow("empty driver beside a data source") << "DSN=Maria;DRIVER=" << "DRIVER" << false;
        // The braces opened by X enclose ";DRIVER=TorvelMariaDB", yet the row expects DRIVER to be
        // named, so the key counts even inside another key's braced value.
        QTest::newRow("driver in another key's braces") << "DSN=Maria;X={a;DRIVER=TorvelMariaDB}" << "DRIVER" << false;
        // An empty DSN counts as no data source, so the driver beside it is accepted.
        QTest::newRow("no data source, sqlite completed with its driver")
            << "DSN=;DRIVER={TorvelSQLite3};Database=%db;StepAPI=;SyncPragma=;JournalMode=;" << "" << false;
        // A repeated DSN key is refused under the name DSN itself.
        QTest::newRow("two data sources") << "DSN=Pg;DSN=Maria" << "DSN" << false;
        // As with DRIVER above, a server hidden inside X's braces is still found and refused.
        QTest::newRow("server hidden from the driver manager's reading") << "DSN=Pg;X={a;Servername=evil}" << "Servername" << false;
        // Nowhere has no entry, so any server given differs from it.
        QTest::newRow("data source without an entry") << "DSN=Nowhere;Servername=127.0.0.1" << "Servername" << false;
        QTest::newRow("other sqlite file") << "DSN=Lite;Database=%other" << "Database" << false;
        QTest::newRow("journal to WAL") << "DSN=Lite;JournalMode=WAL" << "JournalMode" << false;
        QTest::newRow("journal other than the entry's") << "DSN=LiteWal;JournalMode=DELETE" << "JournalMode" << false;
        QTest::newRow("sync off") << "DSN=Lite;SyncPragma=OFF" << "SyncPragma" << false;

        // A string of its own is the user's choice of server, not of pragmas or files.
        QTest::newRow("no data source, any server") << "DRIVER=TorvelPostgreSQL;Servername=elsewhere.example;Port=1" << "" << false;
        QTest::newRow("no data source, sqlite completed")
            << "DSN=;Database=%db;StepAPI=;Timeout=;SyncPragma=;NoTXN=;JournalMode=;LoadExt=;" << "" << false;
        // JournalMode is refused even with no entry to compare against.
        QTest::newRow("no data source, journal to WAL") << "DRIVER=TorvelSQLite3;Database=%db;JournalMode=wal" << "JournalMode" << false;
        QTest::newRow("no data source, missing file") << "DRIVER=TorvelSQLite3;Database=%missing" << "Database" << true;
        // With a data source, a missing file is refused because it differs from the entry's file,
        // so the reason is not NoFile. Without a data source, the reason is NoFile.
        QTest::newRow("missing file") << "DSN=Lite;Database=%missing" << "Database" << false;
        // A driver given as a library path is still recognised as SQLite for the file check.
        QTest::newRow("missing file behind a driver path") << "DRIVER=/usr/lib/odbc/libsqlite3odbc.so;Database=%missing" << "Database" << true;
    }
    // Substitutes the markers, runs check and compares the refused attribute, which is empty when
    // nothing is refused. For a refusal, it also compares the reason with missingFile and checks
    // that the message ends with ": " followed by the attribute.
    void check()
    {
        QFETCH(QString, text);
        QFETCH(QString, refused);
        QFETCH(bool, missingFile);
        // QString::replace changes the string in place and returns it, so the calls chain;
        // %missing becomes a path that initTestCase never creates.
        text.replace(QStringLiteral("%db"), m_db)
            .replace(QStringLiteral("%other"), m_other)
            .replace(QStringLiteral("%missing"), m_dir.filePath(QStringLiteral("missing.db")));
        const std::optional<connection_place::Refusal> refusal = connection_place::check(text, ini());
        QCOMPARE(refusal ? refusal->attribute : QString(), refused);
        if (refusal) {
            QCOMPARE(refusal->reason == connection_place::Refusal::Reason::NoFile, missingFile);
            QVERIFY(connection_place::refusalMessage(*refusal).endsWith(QStringLiteral(": ") + refused));
        }
    }

    // Pins the whole message text, which names the data source Pg and ends with the refused
    // attribute.
    void messageNamesTheDataSource()
    {
        const auto refusal = connection_place::check(QStringLiteral("DSN=Pg;Port=1"), ini());
        QVERIFY(refusal);
        QCOMPARE(connection_place::refusalMessage(*refusal),
                 QStringLiteral("条件ファイルの接続文字列が、データソース Pg の登録と違う接続先・接続方法を指定しています: Port"));
    }

    // Each row gives a connection string and where the driver would connect: host:port, a socket
    // path, a file, or an empty string.
    void destination_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("destination");
        QTest::newRow("server and port of the entry") << "DSN=Pg;UID=u" << "127.0.0.1:55432";
        QTest::newRow("the string's own") << "DSN=Pg;Servername=elsewhere.example;Port=1" << "elsewhere.example:1";
        // PgBare stores no port, so the driver's default 5432 is expected.
        QTest::newRow("server and the driver's port") << "DSN=PgBare" << "db.example:5432";
        QTest::newRow("mariadb") << "DSN=Maria" << "127.0.0.1:53306";
        // Where the driver really goes: MariaDB reads no entry beside a driver.
        QTest::newRow("mariadb driver beside the data source") << "DSN=Maria;DRIVER={TorvelMariaDB};UID=u" << "localhost:3306";
        // Same result when DRIVER comes before DSN.
        QTest::newRow("mariadb driver before the data source") << "DRIVER=TorvelMariaDB;DSN=Maria" << "localhost:3306";
        // The string's own SERVER is used with the default port 3306, since the entry is not read.
        QTest::newRow("mariadb driver and a server of the string") << "DSN=Maria;DRIVER=TorvelMariaDB;SERVER=10.1.1.1" << "10.1.1.1:3306";
        // A socket is reported as its path alone, with no port.
        QTest::newRow("mariadb socket") << "DSN=MariaSocket" << "/run/m.sock";
        // SQLite reports the database file path.
        QTest::newRow("sqlite file") << "DSN=Lite" << "%db";
        QTest::newRow("no data source") << "DRIVER=TorvelPostgreSQL;Server=h;Port=2" << "h:2";
        // A data source with no entry, and nothing else given, yields an empty string.
        QTest::newRow("nothing said") << "DSN=Nowhere" << "";
    }
    void destination()
    {
        QFETCH(QString, text);
        QFETCH(QString, destination);
        // Only the expected value needs the %db substitution, because no destination row uses a
        // marker in its text.
        QCOMPARE(connection_place::destination(text, ini()), destination.replace(QStringLiteral("%db"), m_db));
    }
};

QTEST_APPLESS_MAIN(TestConnectionPlace)
#include "test_connection_place.moc"
