/*
 * Drives the built torvel-batch program end to end under QtTest. Each slot saves a QueryDesign and
 * Settings as a condition file through WriteConditionFile, starts the program through startBatch
 * or run, and checks the exit status, the stderr text and the CSV the run leaves. Data-driven
 * slots get their rows from a _data twin, often one row per configured backend, and skip when no
 * backend is set up. All files go into the single QTemporaryDir m_dir, and each case picks its own
 * file names so runs do not read each other's output. Process-level cases watch the child through
 * /proc, a pty or pg_stat_activity, and send it signals.
 */
#include "common/codec.h"
#include "condfile/condition_file.h"
#include "core/query_design.h"
#include "core/settings.h"
#include "common/replacement_file.h"
#include "support/backends.h"
#include "support/connected_app.h"
#include "support/silent_listener.h"
#include "support/small_tmpfs.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <poll.h>
#include <pwd.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What one finished run gave. run sets exitCode from the process only after a normal exit and
// leaves -1 for a crash. out and err hold the whole stdout and stderr, decoded as UTF-8.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

// The shared design over 売上. It has three output columns, and the third, 消えた列, is not in the
// table. It sorts on 伝票番号 and has one condition with operator 4 and value 4. The SQL that
// exportsTheDesign expects shows these becoming ORDER BY 伝票番号 ASC and WHERE 伝票番号 < 4, so exports
// of it hold rows 1 to 3.
QueryDesign salesDesign()
{
    QueryDesign design;
    design.tableName = QStringLiteral("売上");
    design.selectedItems = {QStringLiteral("伝票番号"), QStringLiteral("商品名"), QStringLiteral("消えた列")};
    design.sortKeys = {{QStringLiteral("伝票番号"), 0}};
    design.conditions = {{QStringLiteral("伝票番号"), 4, QStringLiteral("4"), {}, false}};
    return design;
}

// Empty when the file is a header and whole rows of n and 320 times md5(n), else what is wrong.
QString wholeFatRows(const QByteArray &bytes)
{
    // The header must be exactly n,t and the bytes must end on CRLF. Otherwise the last 40 bytes
    // are returned, so a failure shows where the file stopped.
    if (!bytes.startsWith("n,t\r\n") || !bytes.endsWith("\r\n"))
        return QStringLiteral("not a header and whole lines: ...") + QString::fromLatin1(bytes.right(40));
    // The search for the previous CRLF starts three bytes from the end, which skips the final
    // CRLF, and the +2 steps past the CRLF it finds. For "n,t\r\n1,\"ab\"\r\n" (13 bytes), the
    // search from 10 finds 3, so lastStart is 5 and last is the 6 bytes 1,"ab".
    const qsizetype lastStart = bytes.lastIndexOf("\r\n", bytes.size() - 3) + 2;
    const QByteArray last = bytes.mid(lastStart, bytes.size() - 2 - lastStart);
    // n is everything before the first comma, which is the row number in column n.
    const QByteArray n = last.left(last.indexOf(','));
    // t is text, which is quoted like any text column.
    const QByteArray whole = n + ",\"" + QCryptographicHash::hash(n, QCryptographicHash::Md5).toHex().repeated(320) + '"';
    return last == whole || last == "n,t" ? QString() : QStringLiteral("last line cut: ") + QString::fromLatin1(last.right(60));
}

// The most the export of process `pid` has written to csvPath so far: into
// the new file that takes the name at the end (which has no name yet where
// the folder allows it, and is then found among the process's open files),
// or the name itself.
qint64 writtenSoFar(const QString &csvPath, qint64 pid)
{
    const QFileInfo name(csvPath);
    // Starts from the size under the final name. It then takes the largest dot-suffixed sibling,
    // where a named replacement file would sit.
    qint64 size = name.exists() ? name.size() : 0;
    for (const QFileInfo &beside : QDir(name.path()).entryInfoList({name.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        size = std::max(size, beside.size());
    // The canonical folder path is used because the links under /proc show resolved paths. With a
    // symlinked temporary folder, the plain path would never match them.
    const QByteArray folder = QFile::encodeName(QFileInfo(name.path()).canonicalFilePath()) + '/';
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(pid);
    // Each entry under /proc/pid/fd is a link to what that descriptor has open. An entry can
    // vanish while the loop runs; readlink then fails and the entry is ignored.
    for (const QString &fd : QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray link = QFile::encodeName(descriptors + u'/' + fd);
        char target[4096];
        // readlink does not add a terminator, so only length bytes are kept. A failure gives -1,
        // which becomes an empty QByteArray that matches neither prefix.
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        struct stat status {};
        // An unnamed file shows as "#inode (deleted)" in its folder.
        const QByteArray open(target, length > 0 ? length : 0);
        // Only two kinds of descriptor count: one on a sibling named csvPath plus a dot suffix,
        // and one on an unnamed file in the same folder. The database and other open files are
        // never counted.
        const bool newFile = open.startsWith(folder + QFile::encodeName(name.fileName()) + '.') || open.startsWith(folder + '#');
        // stat on the /proc link follows it to the open file itself, so the size can be read even
        // when the file has no name in the folder.
        if (newFile && ::stat(link.constData(), &status) == 0)
            size = std::max(size, qint64(status.st_size));
    }
    // The result is a maximum over one snapshot. It can trail the export, but it never exceeds
    // what one file holds.
    return size;
}

// Files left beside csvPath by a run that is over.
QStringList leftBeside(const QString &csvPath)
{
    const QFileInfo name(csvPath);
    // The pattern matches only names made of the CSV name and a dot, e.g. shared.csv.x beside
    // shared.csv. An empty list means the run left no replacement file behind.
    return QDir(name.path()).entryList({name.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    // An unreadable file gives the literal "(unreadable)" rather than an empty array, so a
    // comparison with expected bytes fails instead of matching an empty export.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

QStringList entries(const QString &folder)
{
    // Lists every name in the folder, hidden and system ones included, sorted by name. This lets
    // two listings be compared directly with QCOMPARE.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each private slot is one QtTest case. A slot with a _data twin runs once for each row the twin
// adds.
class TestTorvelBatch : public QObject {
    Q_OBJECT
private:
    // One folder for the whole test object: condition files, CSVs, private odbc.ini files and the
    // cached SQLite databases. It is removed with the object.
    QTemporaryDir m_dir;

    // Saves design as name.tvd in m_dir, together with the connection string. The CSV target is
    // name.csv in m_dir unless csvName is given. showStatement and writeHeader are on, so each
    // export starts with a header line. A non-zero result from WriteConditionFile stops the whole
    // binary through qFatal, because no case can go on without its file.
    QString writeDesign(const QString &name, const QueryDesign &design, const QString &connection, const QString &csvName = {})
    {
        Settings settings;
        settings.connectionString = connection;
        settings.csvFileName = csvName.isEmpty() ? m_dir.filePath(name + QStringLiteral(".csv")) : csvName;
        settings.showStatement = true;
        settings.writeHeader = true;
        const QString path = m_dir.filePath(name + QStringLiteral(".tvd"));
        if (WriteConditionFile(path, design, settings) != 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // torvel-batch left running, with these variables added to the
    // environment; TORVEL_CONNECTION is the run's only when given here.
    void startBatch(QProcess &process, const QStringList &args, const QList<QPair<QString, QString>> &variables = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // TORVEL_CONNECTION is removed first, so a value in the developer's environment cannot
        // reach a run. connectionOutOfSight then puts it back on purpose through variables.
        environment.remove(QStringLiteral("TORVEL_CONNECTION"));
        // insert replaces an existing key, so a variable given here overrides the inherited one,
        // as HOME and ODBCINI do in later cases.
        for (const auto &[name, value] : variables)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
        // Standard input comes from the null device. A run that would prompt for a login therefore
        // reads end of file at once instead of waiting on the test's stdin.
        process.setStandardInputFile(QProcess::nullDevice());
        // TORVEL_BATCH is the path of the built program. start returns at once, so each caller
        // waits for or watches the process itself.
        process.start(QStringLiteral(TORVEL_BATCH), args);
    }

    // An SQLite database of that many rows (n, 'row ' || n) in the table big, made once.
    QString bigDatabase(int rows)
    {
        // The row count is part of the file name, so different sizes never share a file. An
        // existing file is taken as already filled, which lets the 3,000,000-row table be built
        // once for several slots.
        const QString db = m_dir.filePath(QStringLiteral("big-%1.db").arg(rows));
        if (QFile::exists(db))
            return db;
        QProcess sqlite3;
        // One sqlite3 call creates the table and fills it with a recursive CTE. For rows = 3, c
        // yields 1, 2 and 3, and big receives (1, 'row 1'), (2, 'row 2') and (3, 'row 3').
        sqlite3.start(QStringLiteral("sqlite3"), {db, QStringLiteral(
            "CREATE TABLE big (n INTEGER, t VARCHAR(40));"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1) INSERT INTO big SELECT i, 'row ' || i FROM c;").arg(rows)});
        // Building the largest table is allowed two minutes. A timeout or a non-zero exit stops
        // the binary.
        if (!sqlite3.waitForFinished(120000) || sqlite3.exitCode() != 0)
            qFatal("sqlite3 could not make %s", qPrintable(db));
        return db;
    }

    // A design over the table big, writing to csvName.
    QString bigDesign(const QString &name, int rows, const QStringList &items, const QString &csvName = {})
    {
        QueryDesign design;
        design.tableName = QStringLiteral("big");
        design.selectedItems = items;
        // The connection names the driver and the database file directly, with no data source
        // entry, so these designs do not depend on odbc.ini.
        return writeDesign(name, design, QStringLiteral("DRIVER=TorvelSQLite3;Database=%1;StepAPI=1;").arg(bigDatabase(rows)), csvName);
    }

    // A private odbc.ini: the test one, and one more entry per extra, made
    // of a test entry (its login added) and the extra's own lines.
    struct ExtraEntry {
        QString name;
        QString from; // the test entry it copies
        // Raw key=value lines. They are appended after the copied keys and the login lines.
        QString lines;
    };
    // Reads the test odbc.ini named by ODBCINI, keeps it whole, and appends one section per extra.
    // For each extra it walks every line of the original. A line starting with [ sets inside by
    // comparing it with [from], and each non-blank line inside is copied under the new section
    // header. The result is written to fileName in m_dir. A failed open or a short write stops the
    // binary.
    QString odbcIniWith(const QString &fileName, const Backend &backend, const QList<ExtraEntry> &extras)
    {
        QFile shared(qEnvironmentVariable("ODBCINI"));
        if (!shared.open(QIODevice::ReadOnly))
            qFatal("cannot read the test odbc.ini");
        const QByteArray all = shared.readAll();
        QByteArray text = all;
        for (const ExtraEntry &extra : extras) {
            text += "\n[" + extra.name.toUtf8() + "]\n";
            // inside is reset for each extra, so copying starts fresh even when two extras copy
            // the same entry.
            bool inside = false;
            for (const QByteArray &line : all.split('\n')) {
                if (line.startsWith('['))
                    inside = line == '[' + extra.from.toUtf8() + ']';
                else if (inside && !line.trimmed().isEmpty())
                    text += line + '\n';
            }
            // psqlODBC reads the login under the second pair of keys.
            if (!backend.user.isEmpty())
                text += "UID=" + backend.user.toUtf8() + "\nUsername=" + backend.user.toUtf8() + "\nPWD=" + backend.password.toUtf8()
                        + "\nPassword=" + backend.password.toUtf8() + '\n';
            // The extra's own lines come last, after the copied keys and the login.
            text += extra.lines.toUtf8() + '\n';
        }
        const QString path = m_dir.filePath(fileName);
        QFile own(path);
        if (!own.open(QIODevice::WriteOnly | QIODevice::Truncate) || own.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Starts the program, waits up to 60 seconds, and collects both streams. A crash reports -1,
    // because the exit code of a crashed process has no meaning.
    Result run(const QStringList &args, const QList<QPair<QString, QString>> &variables = {})
    {
        QProcess process;
        startBatch(process, args, variables);
        process.waitForFinished(60000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

private Q_SLOTS:
    // One row per configured backend, from the shared support helper.
    void exportsTheDesign_data() { addBackendRows(); }
    // Runs the same design three ways against one backend. --sql prints the statement without
    // exporting. The plain run exports with --quotes replace. --output with --encoding utf-8
    // writes to another file. Each run gets the login only through --connection.
    void exportsTheDesign()
    {
        QFETCH(Backend, backend);
        // The file keeps no password: the login comes with --connection.
        const QString tvd = writeDesign(backend.name, salesDesign(), backend.connectionString);
        const QStringList login = {QStringLiteral("--connection"), backend.connectionString};
        const Result sql = run(QStringList{QStringLiteral("--sql"), tvd} + login);
        QCOMPARE(sql.exitCode, 0);
        // PostgreSQL prints the table qualified with its quoted schema. The other backends print
        // it bare. The missing third column must be left out of the statement and named on stderr
        // instead.
        QCOMPARE(sql.out, QStringLiteral("SELECT 伝票番号,商品名  FROM %1 WHERE 伝票番号 < 4 ORDER BY 伝票番号 ASC\n")
                              .arg(backend.name == QLatin1String("postgresql") ? QStringLiteral("\"public\".売上") : QStringLiteral("売上")));
        QVERIFY2(sql.err.contains(QStringLiteral("消えた列")), qPrintable(sql.err));

        // With --quotes replace, each double quote inside a text value becomes a single quote, so
        // the third row reads 特選'極'茶. The UTF-8 run below has no such option and doubles them by
        // CSV rules: 特選""極""茶.
        const Result exported = run(QStringList{QStringLiteral("--quotes"), QStringLiteral("replace"), tvd} + login);
        QCOMPARE(exported.exitCode, 0);
        // This run has no --output, so the export goes to the design's own target, name.csv in
        // m_dir.
        QFile csv(m_dir.filePath(backend.name + QStringLiteral(".csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The default encoding is cp932, so the bytes are decoded with it before comparing. Text
        // columns are quoted, numbers are not, and lines end in CRLF.
        QCOMPARE(codec::fromCp932(csv.readAll()),
                 QStringLiteral("伝票番号,商品名\r\n1,\"りんご\"\r\n2,\"みかん, 箱入り\"\r\n3,\"特選'極'茶\"\r\n"));

        const QString utf8 = m_dir.filePath(backend.name + QStringLiteral("-utf8.csv"));
        QCOMPARE(run(QStringList{QStringLiteral("--output"), utf8, QStringLiteral("--encoding"), QStringLiteral("utf-8"), tvd} + login).exitCode, 0);
        QFile utf8File(utf8);
        QVERIFY(utf8File.open(QIODevice::ReadOnly));
        QVERIFY(utf8File.readAll().contains(QStringLiteral("3,\"特選\"\"極\"\"茶\"").toUtf8()));
    }

    void exitStatus_data()
    {
        // Each row names a way to make a run fail, the status it must end with, and a piece of the
        // stderr text. The statuses follow the stage that fails: 1 for no rows, 2 for options and
        // condition files, 3 for connecting, 4 for names the data source lacks, 5 for invalid
        // values, and 6 for the statement or the output file.
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHolds");
        QTest::newRow("no rows") << "no rows" << 1 << "該当データが１件も存在しません";
        QTest::newRow("bad option") << "bad option" << 2 << "不明なオプションです";
        // 2147483 seconds is 2147483000 ms, which still fits a signed 32-bit count (at most
        // 2147483647). 2147484 does not fit, so it is the first value refused.
        QTest::newRow("timeout above what the drivers hold") << "timeout 2147484" << 2 << "--timeout は 1 から 2147483 までの秒数です";
        // 4294968 seconds is 4294968000 ms. Taken modulo 2^32 (4294967296) that is 704 ms, a small
        // value the program must still refuse rather than accept after wrapping.
        QTest::newRow("timeout that wraps around in milliseconds") << "timeout 4294968" << 2 << "--timeout は 1 から 2147483 までの秒数です";
        QTest::newRow("timeout at the limit") << "timeout 2147483" << 0 << "";
        QTest::newRow("escape sequence in the path") << "escape in path" << 2 << "条件ファイル読み込みに失敗しました: ";
        // The table name begins with escape sequences. The expected message shows each ESC as ?
        // and keeps the rest of each sequence.
        QTest::newRow("escape sequence in a name") << "escape in name" << 4 << "テーブルがデータソースにありません: ?[2J?[31m表";
        QTest::newRow("missing file") << "missing file" << 2 << "条件ファイル読み込みに失敗しました: ";
        QTest::newRow("not a condition file") << "not a condition file" << 2 << "Torvel for ODBC用ファイルではありません: ";
        QTest::newRow("cut short") << "cut short" << 2 << "条件ファイルが途中で終わっています（[TORVEL FOR ODBC END] がありません）: ";
        QTest::newRow("unknown data source") << "unknown data source" << 3 << "error";
        QTest::newRow("table gone") << "table gone" << 4 << "テーブルがデータソースにありません";
        QTest::newRow("invalid") << "invalid" << 5 << "テキストデータは’で括ってください";
        QTest::newRow("statement fails") << "statement fails" << 6 << "SQL 起動エラー(No.2)";
        QTest::newRow("file not created") << "file not created" << 6 << "出力（ＣＳＶ）ファイルが開けませんでした";
    }
    // Starts from salesDesign on SQLite and changes one thing per row: the condition, an option,
    // the table, the connection, the output path, or the condition file after it is written. The
    // checks require the stderr text, the path shown with control characters replaced by ?, no ESC
    // or BEL anywhere on stderr, and the expected status.
    void exitStatus()
    {
        QFETCH(QString, what);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHolds);
        const std::optional<Backend> sqlite = testBackend(QStringLiteral("sqlite"));
        if (!sqlite)
            QSKIP(qPrintable(noBackendsMessage()));
        QueryDesign design = salesDesign();
        QString connection = sqlite->connectionString;
        QStringList args;
        if (what == QLatin1String("no rows"))
            design.conditions[0].value1 = QStringLiteral("-1");
        else if (what == QLatin1String("bad option"))
            args << QStringLiteral("--fast");
        else if (what.startsWith(QLatin1String("timeout ")))
            args << QStringLiteral("--timeout") << what.mid(8);
        else if (what == QLatin1String("escape in name"))
            design.tableName = QStringLiteral("\x1b[2J\x1b[31m表");
        else if (what == QLatin1String("unknown data source"))
            connection = QStringLiteral("DSN=NoSuchTorvelSource;");
        else if (what == QLatin1String("table gone"))
            design.tableName = QStringLiteral("もうない表");
        else if (what == QLatin1String("invalid"))
            design.conditions = {{QStringLiteral("商品名"), 0, QStringLiteral("りんご"), {}, false}};
        else if (what == QLatin1String("file not created"))
            args << QStringLiteral("--output") << m_dir.filePath(QStringLiteral("no such folder/x.csv"));
        else if (what == QLatin1String("statement fails"))
            design.conditions = {{QStringLiteral("日付"), 3, QStringLiteral("#2024/06/01#"), {}, false}}; // a form SQLite cannot read
        // The file is written for every row, including those that then point tvd elsewhere. The
        // "missing file" and "escape in path" paths are never created.
        QString tvd = writeDesign(QStringLiteral("status"), design, connection);
        if (what == QLatin1String("missing file"))
            tvd = m_dir.filePath(QStringLiteral("nothing.tvd"));
        if (what == QLatin1String("escape in path"))
            tvd = m_dir.filePath(QStringLiteral("\x1b]0;title\x07.tvd"));
        if (what == QLatin1String("cut short")) {
            QFile f(tvd);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray whole = f.readAll();
            f.close();
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Keeps everything before the end marker, so the file opens correctly but never
            // closes.
            f.write(whole.left(whole.indexOf("[TORVEL FOR ODBC END]")));
        }
        if (what == QLatin1String("not a condition file")) {
            QFile f(tvd);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Replaces the saved design with a start marker and a single section, which the
            // program does not accept as a condition file.
            f.write("[TORVEL FOR ODBC START]\n[コメント]\n");
        }
        // args << tvd appends in place, so the condition file is always the last argument, after
        // any options.
        const Result r = run(args << tvd);
        QVERIFY2(r.err.contains(stderrHolds), qPrintable(r.err));
        // Nothing from a file or a path reaches the terminal as a control character.
        QString shownTvd = tvd;
        // Applies the same ? replacement expected of the program, so the path can then be searched
        // for verbatim.
        shownTvd.replace(u'\x1b', u'?').replace(u'\x07', u'?');
        // Only messages ending in ": " are followed by the condition file's path.
        if (stderrHolds.endsWith(QLatin1String(": ")))
            QVERIFY2(r.err.contains(stderrHolds + shownTvd), qPrintable(r.err));
        QVERIFY2(!r.err.contains(u'\x1b') && !r.err.contains(u'\x07'), qPrintable(r.err));
        QCOMPARE(r.exitCode, exitCode);
    }

    // A design never runs wider than it was saved: a condition, a sort key or
    // a grouping column the table no longer has ends the run before anything
    // is written. An output column that is gone only narrows the export.
    void goneColumn_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("gone"); // what names the missing column
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHolds");
        // Each case gives the part of the design that names 消えた列, the expected status and the
        // stderr message. The two output-column cases export with a warning; the rest stop with 4
        // before anything is written.
        const struct {
            const char *gone;
            int exitCode;
            const char *message;
        } cases[] = {
            {"condition", 4, "検索条件の列がテーブルにありません: 消えた列"},
            {"second condition", 4, "検索条件の列がテーブルにありません: 消えた列"},
            {"sort key", 4, "ソートキーの列がテーブルにありません: 消えた列"},
            {"grouping column", 4, "集計のグループにする列がテーブルにありません: 消えた列"},
            {"output column", 0, "テーブルにない項目を除きました: 消えた列"},
            {"total of a gone column", 0, "テーブルにない項目を除きました: 合計:合計<消えた列>"},
        };
        for (const Backend &backend : testBackends()) {
            for (const auto &c : cases)
                QTest::addRow("%s %s", qPrintable(backend.name), c.gone)
                    << backend << QString::fromLatin1(c.gone) << c.exitCode << QString::fromUtf8(c.message);
        }
        // With no backends the loop added no rows. QSKIP in the data function then skips the whole
        // slot.
        if (testBackends().isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
    }
    // Builds a design with 消えた列 in the place the row names and runs it twice, with --sql first and
    // then as an export. Both runs must give the same message and status. stdout holds the
    // statement only for the --sql run of a case that succeeds. The CSV exists at the end only
    // when the status is 0.
    void goneColumn()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, gone);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHolds);
        const QString missing = QStringLiteral("消えた列");
        QueryDesign design;
        design.tableName = QStringLiteral("売上");
        design.selectedItems = {QStringLiteral("伝票番号"), QStringLiteral("商品名")};
        if (gone == QLatin1String("condition"))
            design.conditions = {{missing, 0, QStringLiteral("'x'"), {}, false}};
        else if (gone == QLatin1String("second condition"))
            design.conditions = {{QStringLiteral("伝票番号"), 0, QStringLiteral("1"), {}, true}, {missing, 0, QStringLiteral("1"), {}, false}};
        else if (gone == QLatin1String("sort key"))
            design.sortKeys = {{missing, 1}};
        else if (gone == QLatin1String("grouping column"))
            design.selectedItems = {missing, QStringLiteral("合計:合計<金額>")};
        else if (gone == QLatin1String("output column"))
            design.selectedItems << missing;
        else
            design.selectedItems = {QStringLiteral("商品名"), QStringLiteral("合計:合計<消えた列>")};
        const QString name = QStringLiteral("gone-") + backend.name;
        const QString tvd = writeDesign(name, design, backend.connectionString);
        const QString csv = m_dir.filePath(name + QStringLiteral(".csv"));
        // Removed first, so a CSV from an earlier run cannot satisfy the final existence check.
        QFile::remove(csv);
        for (const bool sqlOnly : {true, false}) {
            QStringList args{QStringLiteral("--connection"), backend.connectionString, tvd};
            if (sqlOnly)
                args.prepend(QStringLiteral("--sql"));
            const Result r = run(args);
            QVERIFY2(r.err.contains(stderrHolds), qPrintable(r.err));
            QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("status %1: %2").arg(r.exitCode).arg(r.err)));
            // stdout is non-empty only for the --sql run of a case that succeeds. An export run
            // prints nothing there.
            QCOMPARE(r.out.isEmpty(), !sqlOnly || exitCode != 0);
        }
        QCOMPARE(QFile::exists(csv), exitCode == 0);
    }

    // A server's message goes to the terminal without its control characters.
    void serverMessageWithoutControls()
    {
        REQUIRE_BACKEND("postgresql");
        ConnectedApp db(*backend);
        // PostgreSQL's E'' strings turn \x1b and \x07 into real ESC and BEL characters. The C++
        // literal doubles each backslash, so SQL receives \x1b.
        db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION torvel_fails() RETURNS integer LANGUAGE plpgsql AS $$ "
                               "BEGIN RAISE EXCEPTION E'bad \\x1b[2J\\x1b]0;owned\\x07 news'; END $$"));
        // Selecting from the view calls the function, so the export's own query fails on the
        // server with that text.
        db.exec(QStringLiteral("CREATE OR REPLACE VIEW t_fails AS SELECT torvel_fails() AS n"));
        QueryDesign design;
        design.tableName = QStringLiteral("t_fails");
        design.selectedItems = {QStringLiteral("n")};
        const QString tvd = writeDesign(QStringLiteral("fails"), design, backend->connectionString);
        const Result r = run({QStringLiteral("--connection"), backend->connectionString, tvd});
        // Status 6 is a failing statement. The message must arrive with ESC and BEL each shown as
        // ?, and neither character may reach stderr.
        QCOMPARE(r.exitCode, 6);
        QVERIFY2(r.err.contains(QStringLiteral("bad ?[2J?]0;owned? news")), qPrintable(r.err));
        QVERIFY2(!r.err.contains(u'\x1b') && !r.err.contains(u'\x07'), qPrintable(r.err));
    }

    // Date parameters against rows dated relative to today: SQLite compares
    // its ISO date text, the others parse the date, and both pick the same rows.
    void relativeDatesPickTheRows_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("value1");
        QTest::addColumn<QString>("value2");
        QTest::addColumn<QString>("rows");
        // Rows 1 to 5 are dated 60, 30 and 10 days ago, today, and 10 days ahead. "date >="
        // TODAY-30D picks 2 to 5. The timestamp range TODAY-60D to TODAY-10D picks 1 and 2,
        // because row 3's timestamp, noon ten days ago, lies after the end of the range.
        const struct {
            const char *name, *column;
            int op;
            const char *value1, *value2, *rows;
        } cases[] = {
            {"date >=", "d", design::OpGreaterOrEqual, "'%%TODAY-30D%%'", "", "2 3 4 5"},
            {"date <=", "d", design::OpLessOrEqual, "'%%TODAY-30D%%'", "", "1 2"},
            {"date range", "d", design::OpRange, "'%%TODAY-30D%%'", "'%%TODAY%%'", "2 3 4"},
            {"date =", "d", design::OpEqual, "'%%TODAY%%'", "", "4"},
            {"timestamp >=", "ts", design::OpGreaterOrEqual, "'%%TODAY-30D%%'", "", "2 3 4 5"},
            {"timestamp range", "ts", design::OpRange, "'%%TODAY-60D%%'", "'%%TODAY-10D%%'", "1 2"},
        };
        for (const Backend &backend : testBackends()) {
            for (const auto &c : cases) {
                QTest::addRow("%s %s", qPrintable(backend.name), c.name)
                    << backend << QString::fromLatin1(c.column) << c.op << QString::fromLatin1(c.value1)
                    << QString::fromLatin1(c.value2) << QString::fromLatin1(c.rows);
            }
        }
        if (testBackends().isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
    }
    void relativeDatesPickTheRows()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, column);
        QFETCH(int, op);
        QFETCH(QString, value1);
        QFETCH(QString, value2);
        QFETCH(QString, rows);
        {
            // The connection lives only in this block, so the table is written and the connection
            // closed before the batch run reads it.
            ConnectedApp db(backend);
            db.exec(QStringLiteral("DROP TABLE IF EXISTS t_relative_dates"));
            db.exec(QStringLiteral("CREATE TABLE t_relative_dates (n INTEGER, d DATE, ts TIMESTAMP NULL DEFAULT NULL)"));
            const QDate today = QDate::currentDate();
            // Day offsets for rows n = 1 to 5, indexed by n - 1.
            const int offsets[] = {-60, -30, -10, 0, 10};
            for (int n = 1; n <= 5; ++n) {
                const QString day = today.addDays(offsets[n - 1]).toString(Qt::ISODate);
                // Both columns get the same day, the timestamp at noon. %2 appears twice and arg
                // fills both.
                db.exec(QStringLiteral("INSERT INTO t_relative_dates VALUES (%1, '%2', '%2 12:00:00')").arg(n).arg(day));
            }
        }
        QueryDesign design;
        design.tableName = QStringLiteral("t_relative_dates");
        design.selectedItems = {QStringLiteral("n")};
        design.sortKeys = {{QStringLiteral("n"), 0}};
        design.conditions = {{column, qint16(op), value1, value2, false}};
        const QString tvd = writeDesign(QStringLiteral("dates-") + backend.name, design, backend.connectionString);
        const Result r = run({QStringLiteral("--connection"), backend.connectionString, tvd});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QFile csv(m_dir.filePath(QStringLiteral("dates-") + backend.name + QStringLiteral(".csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The expected file is the header n, then the listed row numbers, one per CRLF line, in
        // the ascending order the sort key gives.
        QCOMPARE(QString::fromLatin1(csv.readAll()), QStringLiteral("n\r\n") + rows.split(u' ').join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    // A shared file's connection string that would have the driver manager
    // write a file: refused before connecting (nothing written), unless the
    // user says the string is trusted.
    void unsafeConnectionRefused_data()
    {
        QTest::addColumn<QString>("attribute");
        QTest::newRow("save file") << "SAVEFILE";
        QTest::newRow("extension") << "LoadExt";
    }
    // Appends SAVEFILE or LoadExt to the SQLite connection string, with a path in m_dir as its
    // value. Without --trust-connection the run must end with status 3 and name the attribute, and
    // neither the CSV nor target.dsn may appear. With it, the SAVEFILE run exports, and target.dsn
    // is written.
    void unsafeConnectionRefused()
    {
        QFETCH(QString, attribute);
        REQUIRE_BACKEND("sqlite");
        const QString target = m_dir.filePath(QStringLiteral("written-") + attribute);
        const QString connection = backend->connectionString + attribute + u'=' + target + u';';
        const QString tvd = writeDesign(QStringLiteral("unsafe-") + attribute, salesDesign(), connection);
        const QString csv = m_dir.filePath(QStringLiteral("unsafe-") + attribute + QStringLiteral(".csv"));

        // No --connection is given, so the string saved in the design is the one the program
        // checks.
        const Result refused = run({tvd});
        QCOMPARE(refused.exitCode, 3);
        QVERIFY2(refused.err.contains(QStringLiteral("ファイルの読み書きをする属性があります: ") + attribute), qPrintable(refused.err));
        QVERIFY(!QFile::exists(csv));
        // target.dsn exists after the trusted run, so its absence here shows that nothing
        // connected.
        QVERIFY(!QFile::exists(target + QStringLiteral(".dsn")));

        // Only the SAVEFILE row also gets a trusted run.
        if (attribute == QLatin1String("SAVEFILE")) {
            const Result trusted = run({QStringLiteral("--trust-connection"), tvd});
            QCOMPARE(trusted.exitCode, 0);
            QVERIFY(QFile::exists(csv));
            QVERIFY(QFile::exists(target + QStringLiteral(".dsn")));
        }
    }

    // A shared file that names a data source stays with the data source's
    // entry: what the program saved, and what repeats the entry, connect; a
    // server, file or way of connecting of the file's own is refused before
    // anything connects, unless the user trusts the string. The runs read a
    // private odbc.ini whose entries hold the login, as a user's may, so that
    // the file's own string is the one that connects.
    void sharedConnectionStaysHome_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("connection"); // "saved": what the program saves; %port, %db, %other as below
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("refused");    // the attribute named, empty when not refused
        // Each row gives the backend, a name, the connection the design saves (placeholders are
        // filled in the test), whether --trust-connection is given, the status, and the attribute
        // a refusal must name.
        const struct {
            const char *backend, *name, *connection;
            bool trusted;
            int exitCode;
            const char *refused;
        } cases[] = {
            {"sqlite", "saved", "saved", false, 0, ""},
            {"sqlite", "repeats the entry", "DSN=%dsn;Database=%db;SyncPragma=NORMAL;JournalMode=;", false, 0, ""},
            {"sqlite", "empty file keeps the entry's", "DSN=%dsn;Database=;", false, 0, ""},
            {"sqlite", "other file", "DSN=%dsn;Database=%other;", false, 3, "Database"},
            {"sqlite", "journal to WAL", "DSN=%dsn;JournalMode=WAL;", false, 3, "JournalMode"},
            {"sqlite", "sync off", "DSN=%dsn;SyncPragma=OFF;", false, 3, "SyncPragma"},
            {"sqlite", "sync off, trusted", "DSN=%dsn;SyncPragma=OFF;", true, 0, ""},
            {"sqlite", "file that is not there", "DRIVER=TorvelSQLite3;Database=%missing;", false, 3, "Database"},
            {"sqlite", "saved, driver connection", "saved driver", false, 0, ""},
            {"sqlite", "driver connection as the driver completes it", "DSN=;DRIVER={TorvelSQLite3};Database=%db;", false, 0, ""},
            {"sqlite", "the entry's own driver beside it", "DSN=%dsn;DRIVER={TorvelSQLite3};", false, 3, "DRIVER"},
            {"postgresql", "saved", "saved", false, 0, ""},
            {"postgresql", "repeats the entry", "DSN=%dsn;Servername=127.0.0.1;Port=%port;Database=torvel;", false, 0, ""},
            {"postgresql", "other server", "DSN=%dsn;Servername=192.0.2.1;", false, 3, "Servername"},
            {"postgresql", "other port", "DSN=%dsn;PORT=1;", false, 3, "PORT"},
            {"postgresql", "empty server: the local one", "DSN=%dsn;Servername=;", false, 3, "Servername"},
            {"postgresql", "other ssl mode", "DSN=%dsn;SSLmode=prefer;", false, 3, "SSLmode"},
            {"postgresql", "other ssl mode, trusted", "DSN=%dsn;SSLmode=prefer;", true, 0, ""},
            {"postgresql", "the entry's own driver beside it", "DSN=%dsn;DRIVER={TorvelPostgreSQL};", false, 3, "DRIVER"},
            {"mariadb", "saved", "saved", false, 0, ""},
            {"mariadb", "repeats the entry", "DSN=%dsn;SERVER=127.0.0.1;PORT=%port;DB=torvel;", false, 0, ""},
            {"mariadb", "other server", "DSN=%dsn;SERVER=192.0.2.1;", false, 3, "SERVER"},
            {"mariadb", "socket", "DSN=%dsn;SOCKET=/tmp/elsewhere.sock;", false, 3, "SOCKET"},
            {"mariadb", "other database", "DSN=%dsn;DATABASE=torvel_other;", false, 3, "DATABASE"},
            {"mariadb", "other database, trusted", "DSN=%dsn;DATABASE=torvel_other;", true, 4, ""},
            // The driver would read no entry and send the password to localhost:3306.
            {"mariadb", "the entry's own driver beside it", "DSN=%dsn;DRIVER={TorvelMariaDB};", false, 3, "DRIVER"},
            {"mariadb", "the entry's own driver before it", "Driver=TorvelMariaDB;DSN=%dsn;", false, 3, "Driver"},
        };
        // Rows for backends that are not configured are left out, so each backend's cases run only
        // where it exists.
        for (const auto &c : cases) {
            if (const std::optional<Backend> backend = testBackend(QString::fromLatin1(c.backend)))
                QTest::addRow("%s %s", c.backend, c.name) << *backend << QString::fromLatin1(c.connection) << c.trusted
                                                           << c.exitCode << QString::fromLatin1(c.refused);
        }
        if (testBackends().isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
    }
    void sharedConnectionStaysHome()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, connection);
        QFETCH(bool, trusted);
        QFETCH(int, exitCode);
        QFETCH(QString, refused);
        // The entries of the test odbc.ini, each with the login added.
        QFile shared(qEnvironmentVariable("ODBCINI"));
        QVERIFY(shared.open(QIODevice::ReadOnly));
        QByteArray entries;
        // Copies every line. Right after this backend's entry header it adds the user as UID and
        // Username and the password as PWD and Password, so the entry alone can log in.
        for (const QByteArray &line : shared.readAll().split('\n')) {
            entries += line + '\n';
            if (line == '[' + backend.dsn.toUtf8() + ']' && !backend.user.isEmpty()) {
                for (const char *key : {"UID", "Username"})
                    entries += key + ('=' + backend.user.toUtf8()) + '\n';
                for (const char *key : {"PWD", "Password"})
                    entries += key + ('=' + backend.password.toUtf8()) + '\n';
            }
        }
        // Written to m_dir and passed as ODBCINI, so the login comes from the entry and not from
        // the design's string.
        const QString odbcIni = m_dir.filePath(QStringLiteral("odbc-with-login.ini"));
        QFile own(odbcIni);
        QVERIFY(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
        own.write(entries);
        own.close();

        const QString database = qEnvironmentVariable("TORVEL_TEST_SQLITE_DB");
        // "saved" becomes what ConnectedApp completes the backend's string to, which is the form a
        // design saves.
        if (connection == QLatin1String("saved")) {
            ConnectedApp db(backend); // the completed string, as the designer keeps and saves it
            connection = db.app.settings.connectionString;
        } else if (connection == QLatin1String("saved driver")) {
            Backend direct = backend;
            direct.connectionString = QStringLiteral("DRIVER=TorvelSQLite3;Database=%1;").arg(qEnvironmentVariable("TORVEL_TEST_SQLITE_DB"));
            ConnectedApp db(direct);
            connection = db.app.settings.connectionString;
            QVERIFY2(connection.startsWith(QLatin1String("DRIVER=")), qPrintable(connection));
        }
        const QString port = backend.name == QLatin1String("postgresql") ? qEnvironmentVariable("TORVEL_TEST_PG_PORT")
                                                                         : qEnvironmentVariable("TORVEL_TEST_MARIA_PORT");
        const QString missing = m_dir.filePath(QStringLiteral("not-there.db"));
        // Placeholders are filled in this order. %other is the private odbc.ini, a file that
        // exists but is not the test database, so for SQLite Database=%other points at a different
        // file.
        connection.replace(QStringLiteral("%dsn"), backend.dsn)
            .replace(QStringLiteral("%port"), port)
            .replace(QStringLiteral("%db"), database)
            .replace(QStringLiteral("%other"), m_dir.filePath(QStringLiteral("odbc-with-login.ini")))
            .replace(QStringLiteral("%missing"), missing);
        const QString name = QStringLiteral("home-") + backend.name;
        const QString tvd = writeDesign(name, salesDesign(), connection);
        const QString csv = m_dir.filePath(name + QStringLiteral(".csv"));
        QFile::remove(csv);
        QStringList args{tvd};
        if (trusted)
            args.prepend(QStringLiteral("--trust-connection"));
        const Result r = run(args, {{QStringLiteral("ODBCINI"), odbcIni}});
        QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("status %1: %2").arg(r.exitCode).arg(r.err)));
        if (!refused.isEmpty()) {
            // A DRIVER= string whose Database names no existing file gets its own message. Every
            // other refusal names the data source and the attribute.
            const QString message = refused == QLatin1String("Database") && connection.startsWith(QLatin1String("DRIVER="))
                ? QStringLiteral("条件ファイルの接続文字列が、ないデータベースファイルを指定しています: Database")
                : QStringLiteral("条件ファイルの接続文字列が、データソース %1 の登録と違う接続先・接続方法を指定しています: %2").arg(backend.dsn, refused);
            QVERIFY2(r.err.contains(message), qPrintable(r.err));
        }
        QCOMPARE(QFile::exists(csv), exitCode == 0);
        // The missing database file must not be created as a side effect of the run.
        QVERIFY(!QFile::exists(missing));
        // The password comes only from the private odbc.ini and must not appear in any message.
        if (!backend.password.isEmpty())
            QVERIFY(!r.err.contains(backend.password));
    }

    // A value that would end the query and start another is refused by the
    // checks; an alias that tries is only a name, written as one identifier.
    // Either way the DELETE never reaches the database.
    void oneStatementOnly_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("where");
        for (const Backend &backend : testBackends()) {
            QTest::addRow("%s value", qPrintable(backend.name)) << backend << "value";
            QTest::addRow("%s alias", qPrintable(backend.name)) << backend << "alias";
        }
        if (testBackends().isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
    }
    // Fills t_victim with three rows, then runs a design whose condition value or alias carries
    // DELETE FROM t_victim; and a new SELECT. The value form must be refused with status 5. The
    // alias form must export, with the whole text as a column heading. A second design then
    // exports the table: four CRLFs, the header plus rows 1, 2 and 3, show that nothing was
    // deleted.
    void oneStatementOnly()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, where);
        {
            ConnectedApp db(backend);
            db.exec(QStringLiteral("DROP TABLE IF EXISTS t_victim"));
            db.exec(QStringLiteral("CREATE TABLE t_victim (n INTEGER, s VARCHAR(10))"));
            db.exec(QStringLiteral("INSERT INTO t_victim VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
        }
        const QString attack = QStringLiteral("DELETE FROM t_victim; SELECT ");
        QueryDesign design;
        design.tableName = QStringLiteral("t_victim");
        if (where == QLatin1String("value")) {
            design.selectedItems = {QStringLiteral("n")};
            // The quote after x closes the literal early, so the rest would read as further
            // statements if it were passed through.
            design.conditions = {{QStringLiteral("s"), 0, QStringLiteral("'x'; ") + attack + QStringLiteral("'y'"), {}, false}};
        } else {
            // The alias text sits inside a total item. The CSV's header line must carry all of it
            // as one name.
            design.selectedItems = {QStringLiteral("s"), QStringLiteral("x FROM t_victim; ") + attack + QStringLiteral("1 AS y:合計<n>")};
        }
        const QString tvd = writeDesign(QStringLiteral("victim-") + backend.name, design, backend.connectionString);
        const QStringList login = {QStringLiteral("--connection"), backend.connectionString};
        const Result r = run(QStringList{tvd} + login);
        if (where == QLatin1String("value")) {
            QCOMPARE(r.exitCode, 5);
            QVERIFY2(r.err.contains(QStringLiteral("検索条件1行目の値が正しくありません")), qPrintable(r.err));
        } else {
            QCOMPARE(r.exitCode, 0);
            QFile csv(m_dir.filePath(QStringLiteral("victim-") + backend.name + QStringLiteral(".csv")));
            QVERIFY(csv.open(QIODevice::ReadOnly));
            // readLine returns the first line, the header, which must hold the alias text as
            // written.
            QVERIFY(csv.readLine().contains("x FROM t_victim; DELETE FROM t_victim; SELECT 1 AS y"));
        }

        QueryDesign all;
        all.tableName = QStringLiteral("t_victim");
        all.selectedItems = {QStringLiteral("n")};
        const QString count = writeDesign(QStringLiteral("victim-all-") + backend.name, all, backend.connectionString);
        QCOMPARE(run(QStringList{count} + login).exitCode, 0);
        QFile csv(m_dir.filePath(QStringLiteral("victim-all-") + backend.name + QStringLiteral(".csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Four line ends: the header and the three rows.
        QCOMPARE(csv.readAll().count("\r\n"), 4);
    }

    // SQLite's driver gives every connection functions that write files and
    // load code; a shared design's value is one literal and calls nothing.
    void fileFunctionsRefused()
    {
        REQUIRE_BACKEND("sqlite");
        const QString proof = m_dir.filePath(QStringLiteral("proof.bin"));
        const QString target = m_dir.filePath(QStringLiteral("written.bin"));
        // The test's own connection calls blob_export directly; proof.bin appearing shows the
        // function exists and writes files on this driver.
        ConnectedApp(*backend).value(QStringLiteral("SELECT blob_export(X'41', '%1')").arg(proof));
        QVERIFY(QFile::exists(proof)); // the danger is real on this driver
        QueryDesign design = salesDesign();
        // The value wraps a blob_export call inside an OR chain. The checks must refuse it with
        // status 5, and written.bin must never appear.
        design.conditions = {{QStringLiteral("商品名"), 0,
                              QStringLiteral("'x' OR blob_export(X'41', '%1') IS NULL OR 商品名 = 'y'").arg(target), {}, false}};
        const QString tvd = writeDesign(QStringLiteral("export-file"), design, backend->connectionString);
        const Result r = run({tvd});
        QCOMPARE(r.exitCode, 5);
        QVERIFY2(r.err.contains(QStringLiteral("検索条件1行目の値が正しくありません")), qPrintable(r.err));
        QVERIFY(!QFile::exists(target));
    }

    // --help must exit 0 and print to stdout text that mentions exit statuses and --convert.
    // --version must print the program name and its number on one line.
    void helpAndVersion()
    {
        const Result help = run({QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.contains(QStringLiteral("exit status")) && help.out.contains(QStringLiteral("--convert")), qPrintable(help.out));
        const Result version = run({QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QStringLiteral("torvel-batch 2.1.813\n"));
    }

    // The unattended report: the export, then the conversion the design
    // stores, through sheetconv; its failure has a status of its own.
    void convertAfterExport_data()
    {
        QTest::addColumn<bool>("bookFolderExists");
        QTest::newRow("converted") << true;
        QTest::newRow("converter fails") << false;
    }
    // Stores a workbook name, sheet and cell in the settings, so --convert runs sheetconv after
    // the export. In both rows the CSV is written first. If the workbook's folder is missing, the
    // run must end with status 7 and some stderr text, and no workbook may appear.
    void convertAfterExport()
    {
        QFETCH(bool, bookFolderExists);
        REQUIRE_BACKEND("sqlite");
        Settings settings;
        settings.connectionString = backend->connectionString;
        settings.csvFileName = m_dir.filePath(QStringLiteral("report.csv"));
        // "gone" does not exist in m_dir, so the conversion has no folder to write into.
        settings.excelFileName = m_dir.filePath(bookFolderExists ? QStringLiteral("report.xlsx") : QStringLiteral("gone/report.xlsx"));
        settings.sheet = QStringLiteral("売上");
        settings.rowPosition = 2;
        settings.columnPosition = 1;
        settings.writeHeader = true;
        const QString tvd = m_dir.filePath(QStringLiteral("report.tvd"));
        QCOMPARE(WriteConditionFile(tvd, salesDesign(), settings), qint16(0));
        const Result r = run({QStringLiteral("--convert"), tvd});
        QVERIFY(QFile::exists(settings.csvFileName));
        if (bookFolderExists) {
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QVERIFY(QFile::exists(settings.excelFileName));
        } else {
            QCOMPARE(r.exitCode, 7);
            QVERIFY2(!r.err.trimmed().isEmpty(), qPrintable(r.err));
            QVERIFY(!QFile::exists(settings.excelFileName));
        }
    }

    // A signal while the converter runs stops it and waits for it, so that
    // nothing replaces the workbook after the run has said it stopped. The
    // converter here stands in for sheetconv beside a copy of torvel-batch:
    // it says when it runs, and in which process group, and what stopped it.
    void convertStoppedBySignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("wholeGroup"); // as a terminal's Ctrl-C: torvel-batch and sheetconv alike
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGINT to the process group") << int(SIGINT) << true;
    }
    // Copies torvel-batch into a fresh folder next to a shell script named sheetconv. The script
    // records its pid and process group, traps TERM, INT and HUP by writing stopped and exiting
    // 143, and otherwise loops forever. After a signal to torvel-batch or to its whole group, the
    // run must end with 9, the script must have been signalled and reaped, and no workbook may
    // exist.
    void convertStoppedBySignal()
    {
        QFETCH(int, signal);
        QFETCH(bool, wholeGroup);
        REQUIRE_BACKEND("sqlite");
        QTemporaryDir programs;
        const QString batchCopy = programs.filePath(QStringLiteral("torvel-batch"));
        QVERIFY(QFile::copy(QStringLiteral(TORVEL_BATCH), batchCopy));
        // Makes sure the copy is executable by its owner.
        QVERIFY(QFile::setPermissions(batchCopy, QFile::permissions(batchCopy) | QFile::ExeOwner));
        const QString started = programs.filePath(QStringLiteral("started"));
        const QString stopped = programs.filePath(QStringLiteral("stopped"));
        QFile converter(programs.filePath(QStringLiteral("sheetconv")));
        QVERIFY(converter.open(QIODevice::WriteOnly));
        // cut takes fields 1 and 5 of /proc/$$/stat, the pid and the process group. Writing to
        // started.new and then renaming makes started appear whole, so the test never reads half a
        // line. 143 is 128 + 15, the shell's usual status for SIGTERM.
        converter.write(QStringLiteral("#!/bin/sh\n"
                                       "trap 'echo stopped > \"%2\"; exit 143' TERM INT HUP\n"
                                       "cut -d' ' -f1,5 /proc/$$/stat > \"%1.new\" && mv \"%1.new\" \"%1\"\n"
                                       "while :; do sleep 0.05; done\n").arg(started, stopped).toUtf8());
        converter.close();
        QVERIFY(converter.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        Settings settings;
        settings.connectionString = backend->connectionString;
        settings.csvFileName = m_dir.filePath(QStringLiteral("stopped.csv"));
        settings.excelFileName = m_dir.filePath(QStringLiteral("stopped.xlsx"));
        settings.sheet = QStringLiteral("売上");
        settings.rowPosition = 1;
        settings.columnPosition = 1;
        const QString tvd = m_dir.filePath(QStringLiteral("stopped.tvd"));
        QCOMPARE(WriteConditionFile(tvd, salesDesign(), settings), qint16(0));

        QProcess batch;
        batch.setStandardInputFile(QProcess::nullDevice());
        // setsid in the child makes torvel-batch lead a new session and process group. A signal to
        // the negated group id then reaches it and its converter, but not the test.
        batch.setChildProcessModifier([] { setsid(); }); // a group of its own, as a terminal's job is
        batch.start(batchCopy, {QStringLiteral("--convert"), tvd});
        QVERIFY(batch.waitForStarted());
        const auto batchPid = pid_t(batch.processId());
        // Waits until the converter has written its ids, or until torvel-batch ends early. In that
        // case opening started fails and stderr is shown.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started) || batch.state() != QProcess::Running, 30000);
        QFile startedFile(started);
        QVERIFY2(startedFile.open(QIODevice::ReadOnly), qPrintable(QString::fromUtf8(batch.readAllStandardError())));
        const QList<QByteArray> ids = startedFile.readAll().trimmed().split(' ');
        QCOMPARE(ids.size(), 2);
        const auto converterPid = pid_t(ids[0].toInt());
        // The converter runs in torvel-batch's group, so a signal to the group reaches both.
        QCOMPARE(pid_t(ids[1].toInt()), getpgid(batchPid)); // a terminal's Ctrl-C reaches it too

        // A negative pid makes kill send the signal to every process in that group.
        QCOMPARE(::kill(wholeGroup ? -getpgid(batchPid) : batchPid, signal), 0);
        QVERIFY(batch.waitForFinished(30000));
        QCOMPARE(batch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(batch.exitCode(), 9);
        QVERIFY(QFile::exists(stopped));
        // Signal 0 only checks whether the pid exists. A zombie still counts, so -1 with ESRCH
        // means the converter was also reaped.
        QCOMPARE(::kill(converterPid, 0), -1); // waited for, not left running
        QCOMPARE(errno, ESRCH);
        QVERIFY(!QFile::exists(settings.excelFileName));
    }

    // The design names the PostgreSQL data source only, and the run has no connection in its
    // environment and only the null device as stdin. No login can be asked for, so the run must
    // end with status 3 and say so, without printing the password.
    void loginWithoutTerminal()
    {
        const std::optional<Backend> pg = testBackend(QStringLiteral("postgresql"));
        if (!pg)
            QSKIP(qPrintable(noBackendsMessage()));
        const QString tvd = writeDesign(QStringLiteral("login"), salesDesign(), QStringLiteral("DSN=%1;").arg(pg->dsn));
        const Result r = run({tvd});
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains(QStringLiteral("ログインが必要ですが、端末がないため入力できません")), qPrintable(r.err));
        QVERIFY(!r.err.contains(pg->password));
    }

    // The ways to give a password that ps does not show: each connects, in
    // their order; a file others may read is refused; the password is never
    // printed.
    void connectionOutOfSight_data()
    {
        QTest::addColumn<QString>("option");      // "--connection", "--connection-file" or none
        QTest::addColumn<QString>("fileMode");    // the file's mode, "directory" for one
        QTest::addColumn<bool>("rightInEnvironment"); // else TORVEL_CONNECTION holds a wrong password
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHolds");
        QTest::newRow("TORVEL_CONNECTION") << "" << "" << true << 0 << "";
        // TORVEL_CONNECTION holds a wrong password here, so success shows the file was used ahead
        // of the environment.
        QTest::newRow("--connection-file before TORVEL_CONNECTION") << "--connection-file" << "600" << false << 0 << "";
        QTest::newRow("--connection before TORVEL_CONNECTION") << "--connection" << "" << false << 0 << "";
        QTest::newRow("file others may read") << "--connection-file" << "604" << true << 2 << "chmod 600";
        QTest::newRow("file the group may read") << "--connection-file" << "640" << true << 2 << "chmod 600";
        QTest::newRow("file the group may write") << "--connection-file" << "620" << true << 2 << "書き込めないように";
        QTest::newRow("file others may write") << "--connection-file" << "602" << true << 2 << "書き込めないように";
        // "600 nobody" sets mode 600 and then gives the file to the nobody user. That takes root,
        // and without it the row is skipped.
        QTest::newRow("file of another user") << "--connection-file" << "600 nobody" << true << 2 << "実行するユーザーのもの";
        QTest::newRow("not a file") << "--connection-file" << "directory" << true << 2 << "通常のファイルではありません";
        QTest::newRow("both options") << "both" << "600" << true << 2 << "一緒に指定できません";
    }
    // Writes the right connection string to a file with the row's mode, or makes a folder under
    // that name. It adds the row's options and puts the right or the wrong string in
    // TORVEL_CONNECTION. The run must show the row's text and end with its status, write the CSV
    // only on success, and never print the password on either stream.
    void connectionOutOfSight()
    {
        QFETCH(QString, option);
        QFETCH(QString, fileMode);
        QFETCH(bool, rightInEnvironment);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHolds);
        REQUIRE_BACKEND("postgresql");
        QVERIFY(!backend->password.isEmpty());
        // The condition file names the data source alone, as saved ones do.
        const QString tvd = writeDesign(QStringLiteral("sight"), salesDesign(), QStringLiteral("DSN=%1;").arg(backend->dsn));
        const QString csv = m_dir.filePath(QStringLiteral("sight.csv"));
        QFile::remove(csv);
        const QString right = backend->connectionString;
        // Differs from the right string only in the password, which gets a not- prefix, so a run
        // that uses it fails at login.
        const QString wrong = QStringLiteral("DSN=%1;UID=%2;PWD=not-%3;").arg(backend->dsn, backend->user, backend->password);

        const QString file = m_dir.filePath(QStringLiteral("connection"));
        // Both removals are done because an earlier row may have left a folder or a file under
        // this name.
        QDir(file).removeRecursively();
        QFile::remove(file);
        if (fileMode == QLatin1String("directory")) {
            QVERIFY(QDir().mkdir(file));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(right.toUtf8() + '\n');
            f.close();
            // The first three characters are the mode in octal. "604" gives 0604: the owner may
            // read and write, others may read.
            QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(fileMode.left(3).toInt(nullptr, 8))) == 0);
            if (fileMode.endsWith(QLatin1String(" nobody"))) {
                // getpwnam gives the uid and gid of nobody. If the user does not exist or chown is
                // not permitted, the row is skipped.
                const passwd *nobody = getpwnam("nobody");
                if (!nobody || ::chown(QFile::encodeName(file).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                    QSKIP("giving a file to another user takes root");
            }
        }
        QStringList args{tvd};
        if (option == QLatin1String("--connection") || option == QLatin1String("both"))
            args << QStringLiteral("--connection") << right;
        if (option == QLatin1String("--connection-file") || option == QLatin1String("both"))
            args << QStringLiteral("--connection-file") << file;
        const Result r = run(args, {{QStringLiteral("TORVEL_CONNECTION"), rightInEnvironment ? right : wrong}});
        QVERIFY2(r.err.contains(stderrHolds), qPrintable(r.err));
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(QFile::exists(csv), exitCode == 0);
        QVERIFY(!r.out.contains(backend->password));
        QVERIFY(!r.err.contains(backend->password));
    }

    // An interrupt at the password prompt, typed or sent: the terminal gets
    // its echo back and the run ends with status 9.
    void interruptAtPasswordPrompt_data()
    {
        QTest::addColumn<int>("signal"); // 0: Ctrl-C typed on the terminal
        QTest::newRow("Ctrl-C") << 0;
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    // Runs torvel-batch on a pseudo-terminal from forkpty, so it can prompt for a login. The test
    // answers the user name and waits for the password prompt with echo off. It then types Ctrl-C
    // or sends a signal. The run must end with status 9, and the terminal must have echo on again.
    void interruptAtPasswordPrompt()
    {
        QFETCH(int, signal);
        REQUIRE_BACKEND("postgresql");
        const QByteArray tvd = QFile::encodeName(writeDesign(QStringLiteral("prompt"), salesDesign(), QStringLiteral("DSN=%1;").arg(backend->dsn)));
        int terminal = -1;
        // forkpty returns 0 in the child, whose standard streams are the new pty's slave end. In
        // the parent it returns the child's pid and sets terminal to the master end.
        const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
        QVERIFY(pid >= 0);
        if (pid == 0) {
            execl(TORVEL_BATCH, TORVEL_BATCH, tvd.constData(), static_cast<char *>(nullptr));
            // _exit with 127 if exec fails, so the forked copy does not run the parent's exit
            // handlers.
            _exit(127);
        }
        // Until it is dismissed, the guard kills and reaps the child and closes the master
        // whenever a failed check leaves the slot, so no process outlives the test.
        auto reap = qScopeGuard([&] {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(terminal);
        });
        QByteArray shown;
        auto showsSoon = [&](const QString &text) {
            // Polls the master every 100 ms and appends what arrives to shown, until text appears
            // or 30 seconds pass. A read error ends the wait with false.
            for (QDeadlineTimer hangGuard(30000); !hangGuard.hasExpired();) {
                if (shown.contains(text.toUtf8()))
                    return true;
                pollfd out{terminal, POLLIN, 0};
                char bytes[256];
                // A poll that times out gives n = 0, which appends nothing and goes round again.
                const ssize_t n = poll(&out, 1, 100) > 0 ? read(terminal, bytes, sizeof bytes) : 0;
                if (n < 0)
                    return false;
                shown.append(bytes, n);
            }
            return false;
        };
        auto echoes = [&] {
            // Reads the terminal modes through the master end. The program must clear ECHO while
            // the password is typed and set it again before it ends.
            termios modes {};
            tcgetattr(terminal, &modes);
            return (modes.c_lflag & ECHO) != 0;
        };
        // The prompt names the data source and where the password goes.
        const QString prompt = QStringLiteral("%1（127.0.0.1:%2） のユーザー名").arg(backend->dsn, qEnvironmentVariable("TORVEL_TEST_PG_PORT"));
        QVERIFY2(showsSoon(prompt), shown.constData());
        // The user name and its newline, 7 bytes.
        QVERIFY(write(terminal, "torvel\n", 7) == 7);
        QVERIFY2(showsSoon(QStringLiteral("パスワード: ")), shown.constData());
        // QTRY_VERIFY keeps polling, because echo may be turned off a moment after the prompt is
        // printed.
        QTRY_VERIFY(!echoes());
        if (signal == 0)
            QVERIFY(write(terminal, "\x03", 1) == 1);
        else
            ::kill(pid, signal);
        int status = 0;
        pid_t reaped = 0;
        // Polls waitpid with WNOHANG every 20 ms for up to 30 seconds. waitpid returns 0 while the
        // child is still running.
        for (QDeadlineTimer hangGuard(30000); reaped == 0 && !hangGuard.hasExpired(); QThread::msleep(20))
            reaped = waitpid(pid, &status, WNOHANG);
        QCOMPARE(reaped, pid);
        // The child is already reaped, so the guard must not kill or wait for it again.
        reap.dismiss();
        // Checked after the exit: the modes the program left behind must have echo on.
        QVERIFY(echoes());
        close(terminal);
        QVERIFY2(WIFEXITED(status), qPrintable(QString::number(status)));
        QCOMPARE(WEXITSTATUS(status), 9);
    }

    // Where the CSV file goes, in a home folder of the test's own: what is
    // at the name before, whether the name comes from the design or from
    // --output, and what the run leaves. A design's name must be a .csv or
    // .txt file and no link; a link the user gives is followed. A pipe, a
    // folder or a missing folder is refused before anything is opened, and
    // nothing is left beside the name.
    void csvTargets_data()
    {
        QTest::addColumn<QString>("name");   // in the home folder
        QTest::addColumn<bool>("output");    // given with --output, else the design's
        QTest::addColumn<QString>("before"); // "", "link", "file 0604", "pipe", "folder"
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHolds");
        QTest::addColumn<QString>("written"); // the file that holds the export afterwards; empty: none
        // The message for a design target that is not .csv or .txt. A link is refused with it even
        // when its name ends in .csv.
        const QString refused = QStringLiteral("ＣＳＶファイル名は .csv か .txt で指定してください");
        QTest::newRow("design names ~/.bashrc") << ".bashrc" << false << "" << 5 << refused << "";
        QTest::newRow("design names a link to ~/.bashrc") << "out.csv" << false << "link" << 5 << refused << "";
        // OUT.CSV is accepted, so the extension check ignores case.
        QTest::newRow("design names .CSV") << "OUT.CSV" << false << "" << 0 << "" << "OUT.CSV";
        QTest::newRow("design names .txt") << "out.txt" << false << "" << 0 << "" << "out.txt";
        QTest::newRow("existing file keeps its bits") << "out.csv" << false << "file 0604" << 0 << "" << "out.csv";
        QTest::newRow("design names a pipe") << "out.csv" << false << "pipe" << 6 << QStringLiteral("通常のファイルではありません") << "";
        QTest::newRow("design names a folder") << "out.csv" << false << "folder" << 6 << QStringLiteral("Is a directory") << "";
        QTest::newRow("design names a missing folder") << "none/out.csv" << false << "" << 6 << QStringLiteral("No such file or directory") << "";
        // --output follows the link: the export replaces .bashrc's contents, and the link itself
        // stays.
        QTest::newRow("--output link to ~/.bashrc is followed") << "out.csv" << true << "link" << 0 << "" << ".bashrc";
        QTest::newRow("--output any name") << "report" << true << "" << 0 << "" << "report";
        QTest::newRow("--output a pipe") << "out.csv" << true << "pipe" << 6 << QStringLiteral("通常のファイルではありません") << "";
    }
    // Each row makes a fresh home folder with a .bashrc holding "echo hi", places the row's object
    // at the name, and runs with HOME set to that folder. Afterwards the folder must list the same
    // entries plus only the written file, and .bashrc must be unchanged unless it is the target. A
    // link or pipe must still be there. The written file must be a regular file holding the three
    // rows in cp932.
    void csvTargets()
    {
        QFETCH(QString, name);
        QFETCH(bool, output);
        QFETCH(QString, before);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHolds);
        QFETCH(QString, written);
        REQUIRE_BACKEND("sqlite");
        QTemporaryDir home;
        const QString bashrc = home.filePath(QStringLiteral(".bashrc"));
        QFile start(bashrc);
        QVERIFY(start.open(QIODevice::WriteOnly) && start.write("echo hi\n") == 8);
        start.close();
        const QString at = home.filePath(name);
        const QByteArray atBytes = QFile::encodeName(at);
        // The link is relative, so it resolves to .bashrc in the same home folder.
        if (before == QLatin1String("link"))
            QCOMPARE(::symlink(".bashrc", atBytes.constData()), 0);
        else if (before == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(atBytes.constData(), 0644), 0);
        else if (before == QLatin1String("folder"))
            QVERIFY(QDir(home.path()).mkdir(name));
        if (before == QLatin1String("file 0604")) {
            QFile old(at);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old\r\n") == 5);
            old.close();
            QCOMPARE(::chmod(atBytes.constData(), 0604), 0);
        }
        QueryDesign design = salesDesign();
        design.selectedItems = {QStringLiteral("伝票番号")};
        const QString tvd = writeDesign(QStringLiteral("target"), design, backend->connectionString,
                                        output ? m_dir.filePath(QStringLiteral("unused.csv")) : at);
        QStringList args{tvd};
        if (output)
            args = QStringList{QStringLiteral("--output"), at} + args;
        // The listing before the run, plus the file the export should create, re-sorted to match
        // the order entries uses.
        QStringList expected = entries(home.path());
        if (!written.isEmpty() && !expected.contains(written)) {
            expected << written;
            expected.sort();
        }

        const Result r = run(args, {{QStringLiteral("HOME"), home.path()}});
        QVERIFY2(r.err.contains(stderrHolds), qPrintable(r.err));
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(entries(home.path()), expected);
        // When .bashrc is the target it holds the export instead, which is checked below.
        if (written != QLatin1String(".bashrc"))
            QCOMPARE(contents(bashrc), QByteArray("echo hi\n"));
        if (before == QLatin1String("link"))
            QVERIFY(QFileInfo(at).isSymLink());
        if (before == QLatin1String("pipe"))
            QVERIFY(!QFileInfo(at).isFile() && QFileInfo(at).exists());
        if (written.isEmpty())
            return;
        QCOMPARE(codec::fromCp932(contents(home.filePath(written))), QStringLiteral("伝票番号\r\n1\r\n2\r\n3\r\n"));
        struct stat status {};
        // lstat is used so that a link left at the written name fails S_ISREG instead of being
        // followed.
        QCOMPARE(::lstat(QFile::encodeName(home.filePath(written)).constData(), &status), 0);
        QVERIFY(S_ISREG(status.st_mode));
        if (before == QLatin1String("file 0604"))
            QCOMPARE(status.st_mode & 07777, mode_t(0604));
    }

    // Two runs writing one name at once: the later rename wins, and the file
    // is one whole export, never rows of both.
    void concurrentRunsLeaveOneWholeExport()
    {
        // Exports a narrow design (n only) and a wide one (n and t) over a 200,000-row table once
        // each, as reference files. It then starts both at once on shared.csv. Both runs must
        // succeed, the file must equal one reference byte for byte, and nothing may be left beside
        // it.
        REQUIRE_BACKEND("sqlite");
        const QString narrow = m_dir.filePath(QStringLiteral("narrow.csv"));
        const QString wide = m_dir.filePath(QStringLiteral("wide.csv"));
        const QString tvdNarrow = bigDesign(QStringLiteral("narrow"), 200000, {QStringLiteral("n")}, narrow);
        const QString tvdWide = bigDesign(QStringLiteral("wide"), 200000, {QStringLiteral("n"), QStringLiteral("t")}, wide);
        QCOMPARE(run({tvdNarrow}).exitCode, 0);
        QCOMPARE(run({tvdWide}).exitCode, 0);
        const QByteArray narrowBytes = contents(narrow);
        const QByteArray wideBytes = contents(wide);
        // The references must be over 1,000,000 bytes, and the wide one larger, so the two
        // possible results differ and each run writes for a while.
        QVERIFY(narrowBytes.size() > 1000000 && wideBytes.size() > narrowBytes.size());

        const QString shared = m_dir.filePath(QStringLiteral("shared.csv"));
        QProcess first;
        QProcess second;
        startBatch(first, {QStringLiteral("--output"), shared, tvdNarrow});
        startBatch(second, {QStringLiteral("--output"), shared, tvdWide});
        QVERIFY(first.waitForFinished(120000) && second.waitForFinished(120000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        const QByteArray sharedBytes = contents(shared);
        QVERIFY2(sharedBytes == narrowBytes || sharedBytes == wideBytes, sharedBytes.left(60).constData());
        QCOMPARE(leftBeside(shared), QStringList());
    }

    // A full disk in the middle of the rows: status 6 with the system's
    // reason, and the file that was there before stays as it was.
    void fullDiskKeepsThePreviousFile()
    {
        REQUIRE_BACKEND("sqlite");
        // disk is a small tmpfs from the support helper. The 200,000-row wide export does not fit
        // on it, so the write fails partway.
        REQUIRE_SMALL_TMPFS(disk, 64);
        const QString csv = disk.filePath(QStringLiteral("out.csv"));
        QFile previous(csv);
        QVERIFY(previous.open(QIODevice::WriteOnly) && previous.write("previous\r\n") == 10);
        previous.close();
        const QString tvd = bigDesign(QStringLiteral("full"), 200000, {QStringLiteral("n"), QStringLiteral("t")});
        const Result r = run({QStringLiteral("--output"), csv, tvd});
        QCOMPARE(r.exitCode, 6);
        // The message gives the heading, the path and the system's reason, each on its own line.
        QVERIFY2(r.err.contains(QStringLiteral("出力（ＣＳＶ）ファイルへの書き込みに失敗しました\n%1\nNo space left on device").arg(csv)), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("Unknown error")), qPrintable(r.err));
        QCOMPARE(contents(csv), QByteArray("previous\r\n"));
        // Only out.csv remains. The partly written new file is gone from the folder.
        QCOMPARE(entries(disk.path()), QStringList{QStringLiteral("out.csv")});
    }

    // SIGTERM is the cancel button: the rows so far stay, whole.
    void interruptKeepsRows()
    {
        const std::optional<Backend> sqlite = testBackend(QStringLiteral("sqlite"));
        if (!sqlite)
            QSKIP(qPrintable(noBackendsMessage()));
        const QString tvd = bigDesign(QStringLiteral("big"), 3000000, {QStringLiteral("n"), QStringLiteral("t")});
        const QString csvPath = m_dir.filePath(QStringLiteral("big.csv"));

        QProcess batch;
        batch.setStandardInputFile(QProcess::nullDevice());
        batch.start(QStringLiteral(TORVEL_BATCH), {tvd});
        QVERIFY(batch.waitForStarted());
        // Waits until some bytes have reached the CSV or its replacement file, so SIGTERM arrives
        // while rows are being written.
        QTRY_VERIFY_WITH_TIMEOUT(writtenSoFar(csvPath, batch.processId()) > 0, 30000);
        ::kill(pid_t(batch.processId()), SIGTERM);
        QVERIFY(batch.waitForFinished(30000));
        // 9 is the status for a run stopped by a signal, as in the other signal cases.
        QCOMPARE(batch.exitCode(), 9);
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QVERIFY(bytes.endsWith("\r\n"));
        const qsizetype lines = bytes.count("\r\n");
        // More than the header line and fewer than 3,000,001 lines, so the export was cut
        // somewhere in the middle.
        QVERIFY2(lines > 1 && lines < 3000001, qPrintable(QString::number(lines)));
        // The last line must be row lines - 1. For example, 101 line ends are the header and rows
        // 1 to 100, ending in 100,"row 100".
        QVERIFY(bytes.endsWith(QStringLiteral("%1,\"row %1\"\r\n").arg(lines - 1).toUtf8()));
        // After the stop, the kept rows are under csvPath, with no replacement file left beside
        // it.
        QCOMPARE(leftBeside(csvPath), QStringList());
    }

    // The server's end of the connection dies in the middle of an export:
    // while a batch of rows is on its way (psqlODBC faults inside SQLFetch
    // there), or before the first row of the next batch. The server is held
    // at a known row by a lock this test holds, and terminated there: the run
    // ends with status 6 and the reason, and the file keeps the rows of the
    // batches that came whole.
    void backendKilled_data()
    {
        QTest::addColumn<int>("stallAt"); // the row the server waits at; psqlODBC fetches 1000 rows a batch here
        QTest::newRow("while a batch is on its way") << 2500;
        QTest::newRow("at the first row of a batch") << 2001;
    }
    // A plpgsql function waits on advisory lock 4243 when it reaches row stallAt, and this test's
    // connection holds that lock. The view calls the function on each of 10,000 rows of about 10
    // kB. Once pg_stat_activity shows the run's backend waiting on the lock, the test terminates
    // that backend. The run must end with status 6 and the driver's message, and the CSV must hold
    // the header and 2000 whole rows.
    void backendKilled()
    {
        QFETCH(int, stallAt);
        REQUIRE_BACKEND("postgresql");
        ConnectedApp db(*backend);
        // Taking the lock and releasing it at once means only the stall row waits, and only while
        // another session holds the lock.
        db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION torvel_stall_at(n integer, at integer) RETURNS integer LANGUAGE plpgsql AS $$ "
                               "BEGIN IF n = at THEN PERFORM pg_advisory_lock(4243); PERFORM pg_advisory_unlock(4243); END IF; RETURN n; END $$"));
        // Rows of 10 kB: a batch is more than the socket buffers hold, so the
        // server is still sending it while the client reads.
        db.exec(QStringLiteral("CREATE OR REPLACE VIEW t_fat_stall_%1 AS SELECT torvel_stall_at(i, %1) AS n, repeat(md5(i::text), 320) AS t "
                               "FROM generate_series(1, 10000) i").arg(stallAt));
        QueryDesign design;
        design.tableName = QStringLiteral("t_fat_stall_%1").arg(stallAt);
        design.selectedItems = {QStringLiteral("n"), QStringLiteral("t")};
        const QString name = QStringLiteral("fat-%1").arg(stallAt);
        const QString tvd = writeDesign(name, design, backend->connectionString);
        const QString csvPath = m_dir.filePath(name + QStringLiteral(".csv"));
        QFile::remove(csvPath);

        // Taken before the run starts, so the server stops at row stallAt.
        db.exec(QStringLiteral("SELECT pg_advisory_lock(4243)"));
        // If a check fails first, the guard frees every advisory lock this session holds.
        auto release = qScopeGuard([&] { db.exec(QStringLiteral("SELECT pg_advisory_unlock_all()")); });
        QProcess batch;
        // libpq names the backend in pg_stat_activity after PGAPPNAME.
        startBatch(batch, {QStringLiteral("--connection"), backend->connectionString, tvd}, {{QStringLiteral("PGAPPNAME"), name}});
        QVERIFY(batch.waitForStarted());
        const QString waiting = QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = '%1' AND wait_event_type = 'Lock'").arg(name);
        // Polls for up to a minute until the backend waits on the lock or the run ends early. In
        // the latter case the next check shows its stderr.
        QTRY_VERIFY_WITH_TIMEOUT(!db.value(waiting).isEmpty() || batch.state() != QProcess::Running, 60000);
        const QString backendPid = db.value(waiting);
        QVERIFY2(!backendPid.isEmpty(), qPrintable(QString::fromUtf8(batch.readAllStandardError())));
        db.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backendPid));
        QVERIFY(batch.waitForFinished(60000));
        release.dismiss();
        // The run is over, so the guard is dismissed and the lock released directly.
        db.exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));

        const QString err = QString::fromUtf8(batch.readAllStandardError());
        QCOMPARE(batch.exitStatus(), QProcess::NormalExit);
        QVERIFY2(batch.exitCode() == 6, qPrintable(QStringLiteral("status %1: %2").arg(batch.exitCode()).arg(err)));
        // stderr must begin with the program's own line, followed by ODBCエラー: and the driver's
        // text.
        QVERIFY2(QRegularExpression(QStringLiteral("^Unable to obtain Data\\.\nODBCエラー:.+")).match(err).hasMatch(), qPrintable(err));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        const QString problem = wholeFatRows(bytes);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // 2001 line ends are the header and rows 1 to 2000. At 2500 the third batch was on its
        // way, and at 2001 it had not started. Either way only the first two batches of 1000 come
        // whole.
        QCOMPARE(bytes.count("\r\n"), 2001); // the header and the first two batches
    }

    // A server that keeps the export waiting. A signal ends the run with
    // status 9 and the rows written so far, whether the driver's cancel gets
    // through (a statement waiting for a lock) or not (psqlODBC while it
    // fetches, a stopped backend); --timeout ends it with status 6.
    // An Access file through the MDB Tools driver, which completes no
    // connection string and knows little SQL: a plain export works, and what
    // the driver cannot do fails in its own words.
    void accessFile_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("sortKey");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("holds"); // the CSV file's text, or what stderr holds
        // The plain export in UTF-8: the header, then one row in which LineSpeed is quoted as
        // text.
        QTest::newRow("plain") << QStringList{"ID", "LineSpeed", "EMail_Address"} << "" << 0
                               << "ID,LineSpeed,EMail_Address\r\n1,\"33600\",\"nobody@sunnyline.co.za\"\r\n";
        // A sort key or a grouping item produces SQL this driver cannot parse. Its own words pass
        // through with status 6.
        QTest::newRow("ORDER BY") << QStringList{"ID", "LineSpeed"} << "ID" << 6 << "Couldn't parse SQL";
        QTest::newRow("GROUP BY") << QStringList{"EMail_Address", "計:合計<LineSpeed>"} << "" << 6 << "Couldn't parse SQL";
    }
    // Exports the row's items and sort key from Monitor_Authenticate in UTF-8. On failure only
    // stderr is checked; on success the whole CSV must equal holds.
    void accessFile()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, sortKey);
        QFETCH(int, exitCode);
        QFETCH(QString, holds);
        REQUIRE_BACKEND("mdb");
        QueryDesign design;
        design.tableName = QStringLiteral("Monitor_Authenticate");
        design.selectedItems = items;
        if (!sortKey.isEmpty())
            design.sortKeys = {{sortKey, 0}};
        const QString tvd = writeDesign(QStringLiteral("monitor"), design, backend->connectionString);
        const QString csvPath = m_dir.filePath(QStringLiteral("monitor.csv"));
        QFile::remove(csvPath);
        const Result r = run({QStringLiteral("--encoding"), QStringLiteral("utf-8"), tvd});
        QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("status %1: %2").arg(r.exitCode).arg(r.err)));
        if (exitCode != 0) {
            QVERIFY2(r.err.contains(holds), qPrintable(r.err));
            return;
        }
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(csv.readAll()), holds);
    }

    // A connect that cannot succeed ends with status 3 and the driver's own
    // words, or the program's when the driver stays silent past the login
    // timeout: --timeout, else 30 seconds. FreeTDS has no server here to
    // succeed with; a wrong port is another server's.
    void connectFails_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("server"); // "silent", "refusing", "postgresql", "mariadb"
        QTest::addColumn<int>("timeout");    // 0: none given
        QTest::addColumn<QString>("stderrHolds");
        QTest::newRow("freetds, refused") << "TorvelFreeTDS" << "refusing" << 2 << "Adaptive Server is unavailable or does not exist";
        QTest::newRow("freetds, wrong port: PostgreSQL's") << "TorvelFreeTDS" << "postgresql" << 2 << "Adaptive Server connection failed";
        QTest::newRow("freetds, wrong port: MariaDB's") << "TorvelFreeTDS" << "mariadb" << 2 << "Adaptive Server connection failed";
        QTest::newRow("freetds, silent listener") << "TorvelFreeTDS" << "silent" << 2 << "Timeout expired";
        QTest::newRow("postgresql, silent listener") << "TorvelPostgreSQL" << "silent" << 2 << "timeout expired";
        QTest::newRow("mariadb, silent listener") << "TorvelMariaDB" << "silent" << 2 << "handshake";
        QTest::newRow("mariadb, silent listener, default login timeout") << "TorvelMariaDB" << "silent" << 0 << "handshake";
    }
    void connectFails()
    {
        QFETCH(QString, driver);
        QFETCH(QString, server);
        QFETCH(int, timeout);
        QFETCH(QString, stderrHolds);
        if (!testBackend(QStringLiteral("postgresql")) || !testBackend(QStringLiteral("mariadb")))
            QSKIP(qPrintable(noBackendsMessage()));
        SilentListener silent;
        RefusingPort refusing;
        // "silent" and "refusing" use the helpers' ports; the other rows use a real server's port,
        // where the FreeTDS driver meets another protocol.
        QString port;
        if (server == QLatin1String("silent"))
            port = QString::number(silent.port());
        else if (server == QLatin1String("refusing"))
            port = QString::number(refusing.port());
        else
            port = qEnvironmentVariable(server == QLatin1String("postgresql") ? "TORVEL_TEST_PG_PORT" : "TORVEL_TEST_MARIA_PORT");
        // psqlODBC takes the host under Servername; the other drivers here take it under Server.
        const QString serverKey = driver == QLatin1String("TorvelPostgreSQL") ? QStringLiteral("Servername") : QStringLiteral("Server");
        const QString connection = QStringLiteral("DRIVER=%1;%2=127.0.0.1;Port=%3;Database=torvel;UID=torvel;PWD=wrong;")
                                       .arg(driver, serverKey, port);
        // The design's own string is never used, because --connection takes its place.
        const QString tvd = writeDesign(QStringLiteral("unreachable"), salesDesign(), QStringLiteral("DSN=Unused;"));
        QStringList args{QStringLiteral("--connection"), connection, tvd};
        if (timeout > 0)
            args << QStringLiteral("--timeout") << QString::number(timeout);
        QProcess batch;
        startBatch(batch, args);
        const bool finished = batch.waitForFinished(120000);
        // Killed after two minutes, so a hung connect fails this row and does not stop the rest of
        // the run.
        if (!finished)
            batch.kill();
        QVERIFY2(finished, "a connect that cannot succeed kept waiting");
        const QString err = QString::fromUtf8(batch.readAllStandardError());
        // The driver's timeout has the first go; the program's own comes a
        // little later, for a driver that lets it pass.
        const QString programsOwn = timeout > 0 ? QStringLiteral("接続が --timeout の %1 秒以内に終わりませんでした").arg(timeout)
                                                : QStringLiteral("接続がログインタイムアウトの 30 秒以内に終わりませんでした");
        QVERIFY2(err.contains(stderrHolds) || err.contains(programsOwn), qPrintable(err));
        QCOMPARE(batch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(batch.exitCode(), 3);
    }

    void stalledServer_data()
    {
        QTest::addColumn<QString>("backendName");
        // The rows for a server that keeps the export waiting: a signal ends the run with 9 and
        // the rows so far, and --timeout 2 ends it with 6.
        QTest::addColumn<QString>("stall"); // "row 2500": rows up to 2000 are out; "row 1", "table": before the first row
        QTest::addColumn<int>("signal");    // 0: none, --timeout 2 instead
        QTest::addColumn<bool>("stopBackend");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHolds");
        const QString timedOut = QStringLiteral("サーバーの応答が --timeout の 2 秒を超えたため中止しました");
        QTest::newRow("postgresql, SIGTERM while fetching") << "postgresql" << "row 2500" << SIGTERM << false << 9 << "";
        QTest::newRow("postgresql, SIGHUP while fetching") << "postgresql" << "row 2500" << SIGHUP << false << 9 << "";
        QTest::newRow("postgresql, SIGTERM on a lock wait") << "postgresql" << "row 1" << SIGTERM << false << 9 << "";
        QTest::newRow("postgresql, SIGTERM on a lock wait, backend stopped") << "postgresql" << "row 1" << SIGTERM << true << 9 << "";
        QTest::newRow("postgresql, timeout while fetching") << "postgresql" << "row 2500" << 0 << false << 6 << timedOut;
        // When the driver's cancel gets through, stderr shows the server's own statement-timeout
        // message. With the backend stopped, only the program's message can appear.
        QTest::newRow("postgresql, timeout on a lock wait") << "postgresql" << "row 1" << 0 << false << 6 << "canceling statement due to statement timeout";
        QTest::newRow("postgresql, timeout on a lock wait, backend stopped") << "postgresql" << "row 1" << 0 << true << 6 << timedOut;
        QTest::newRow("mariadb, SIGTERM on a lock wait") << "mariadb" << "table" << SIGTERM << false << 9 << "";
        QTest::newRow("mariadb, timeout on a lock wait") << "mariadb" << "table" << 0 << false << 6 << timedOut;
    }
    // For PostgreSQL, a view stalls at row N on advisory lock 4242. For MariaDB, table t_stall is
    // write-locked. Either lock is taken by this test's connection before the run. Once the server
    // shows the run waiting, the test may freeze that backend with SIGSTOP, then sends the signal
    // or lets --timeout expire. It checks stderr, the status and the CSV: absent when the stall
    // came before the first row, otherwise the header and rows 1 to 2000.
    void stalledServer()
    {
        QFETCH(QString, backendName);
        QFETCH(QString, stall);
        QFETCH(int, signal);
        QFETCH(bool, stopBackend);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHolds);
        const std::optional<Backend> backend = testBackend(backendName);
        if (!backend)
            QSKIP(qPrintable(noBackendsMessage()));
        const bool postgres = backendName == QLatin1String("postgresql");
        ConnectedApp db(*backend);
        // The server waits for a lock that this connection holds: an advisory
        // lock taken at a row of a view, or the table itself.
        QueryDesign design;
        if (postgres) {
            // mid(4) drops "row ", so "row 2500" gives 2500.
            const int at = stall.mid(4).toInt();
            db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION torvel_stall_at(n integer, at integer) RETURNS integer LANGUAGE plpgsql AS $$ "
                                   "BEGIN IF n = at THEN PERFORM pg_advisory_lock(4242); PERFORM pg_advisory_unlock(4242); END IF; RETURN n; END $$"));
            db.exec(QStringLiteral("CREATE OR REPLACE VIEW t_stall_%1 AS SELECT torvel_stall_at(i, %1) AS n, 'row ' || i AS t FROM generate_series(1, 5000) i").arg(at));
            design.tableName = QStringLiteral("t_stall_%1").arg(at);
        } else {
            // IF NOT EXISTS lets later rows reuse the empty table made by an earlier one.
            db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t_stall (n INTEGER, t VARCHAR(20))"));
            design.tableName = QStringLiteral("t_stall");
        }
        design.selectedItems = {QStringLiteral("n"), QStringLiteral("t")};
        const QString tvd = writeDesign(QStringLiteral("stall"), design, backend->connectionString);
        const QString csvPath = m_dir.filePath(QStringLiteral("stall.csv"));
        QFile::remove(csvPath);

        db.exec(postgres ? QStringLiteral("SELECT pg_advisory_lock(4242)") : QStringLiteral("LOCK TABLES t_stall WRITE"));
        const QString release = postgres ? QStringLiteral("SELECT pg_advisory_unlock_all()") : QStringLiteral("UNLOCK TABLES");
        QString backendPid;
        // If a check fails, the guard resumes a frozen backend with SIGCONT before releasing the
        // lock, so it is not left stopped.
        auto cleanup = qScopeGuard([&] {
            if (!backendPid.isEmpty())
                ::kill(pid_t(backendPid.toInt()), SIGCONT);
            db.exec(release);
        });

        const QString name = QStringLiteral("torvel-stalled");
        QStringList args{QStringLiteral("--connection"), backend->connectionString, tvd};
        if (signal == 0)
            args << QStringLiteral("--timeout") << QStringLiteral("2");
        QProcess batch;
        startBatch(batch, args, {{QStringLiteral("PGAPPNAME"), name}}); // names its backend in pg_stat_activity
        QVERIFY(batch.waitForStarted());
        const QString waiting = postgres
            ? QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = '%1' AND wait_event_type = 'Lock'").arg(name)
            : QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND STATE LIKE 'Waiting for table%'");
        QTRY_VERIFY_WITH_TIMEOUT(!db.value(waiting).isEmpty(), 30000);
        if (stopBackend) {
            backendPid = db.value(waiting);
            // SIGSTOP freezes the server process, so it answers neither the query nor a cancel
            // request.
            QCOMPARE(::kill(pid_t(backendPid.toInt()), SIGSTOP), 0);
        }
        if (signal != 0)
            ::kill(pid_t(batch.processId()), signal);
        QVERIFY(batch.waitForFinished(30000));
        cleanup.dismiss();
        if (!backendPid.isEmpty()) {
            ::kill(pid_t(backendPid.toInt()), SIGCONT);
            // Resumed and then terminated, so the session that was frozen does not stay behind
            // holding the query.
            db.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backendPid));
        }
        db.exec(release);

        const QString err = QString::fromUtf8(batch.readAllStandardError());
        QVERIFY2(err.contains(stderrHolds), qPrintable(err));
        QCOMPARE(batch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(batch.exitCode(), exitCode);
        QFile csv(csvPath);
        if (stall != QLatin1String("row 2500")) {
            QVERIFY(!csv.exists()); // stopped before the first row
        } else {
            QVERIFY(csv.open(QIODevice::ReadOnly));
            const QByteArray bytes = csv.readAll();
            // Batches of 1000 give the header and rows 1 to 2000 before the stall at 2500.
            QCOMPARE(bytes.count("\r\n"), 2001);
            QVERIFY2(bytes.endsWith("\r\n") && bytes.contains("\r\n2000,"), bytes.right(40).constData());
        }
    }

    // The statement, the names and the values go out as UTF-8. A session
    // that reads them in cp932, sjis or gbk would take the last byte of "あ"
    // and the closing backtick for one character, and the alias below would
    // become SQL: another query's rows in the CSV, the condition gone. The
    // set a design's string or a data source asks for is overridden where
    // the driver takes it in the string (MariaDB), so the run is harmless
    // and exports the right rows; one set after connecting (a statement the
    // data source runs at connect) is refused before any statement runs.
    void sessionReadsUtf8_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("place");   // "string": the design's own string; "entry…": the data source's entry
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("refusal"); // the set named, when refused
        // Each row gives where the character set is asked for, the setting, the status, and for a
        // refusal the variable=value the message must name.
        const struct {
            const char *backend, *place, *setting;
            int exitCode;
            const char *refusal;
        } cases[] = {
            {"mariadb", "string", "CHARSET=cp932", 0, ""},
            {"mariadb", "string", "CHARSET=sjis", 0, ""},
            {"mariadb", "string", "charset={gbk}", 0, ""},
            {"mariadb", "entry", "Charset=cp932", 0, ""},
            {"mariadb", "entry", "Charset=sjis", 0, ""},
            {"mariadb", "entry", "Charset=gbk", 0, ""},
            {"mariadb", "entry under --connection-file", "Charset=cp932", 0, ""},
            {"mariadb", "entry", "InitStmt=SET NAMES cp932", 3, "character_set_client=cp932"},
            {"mariadb", "entry", "InitStmt=SET character_set_results = gbk", 3, "character_set_results=gbk"},
            {"postgresql", "string", "CHARSET=cp932", 0, ""},
            {"postgresql", "entry", "ConnSettings=SET client_encoding TO 'SJIS'", 3, "client_encoding=SJIS"},
            {"postgresql", "entry", "ConnSettings=SET client_encoding TO 'GBK'", 3, "client_encoding=GBK"},
            {"sqlite", "string", "CHARSET=cp932", 0, ""},
            {"sqlite", "entry", "Charset=sjis", 0, ""},
        };
        for (const auto &c : cases) {
            if (const std::optional<Backend> backend = testBackend(QString::fromLatin1(c.backend)))
                QTest::addRow("%s, %s %s", c.backend, c.place, c.setting)
                    << *backend << QString::fromLatin1(c.place) << QString::fromLatin1(c.setting) << c.exitCode << QString::fromLatin1(c.refusal);
        }
        if (testBackends().isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
    }
    // Makes t_charset with three rows, and a private odbc.ini whose entry TorvelCharset copies the
    // backend's entry. The design exports s and a total under a hostile alias, filtered to s =
    // 'a'. A run that reads UTF-8 exports only the row "a", with the alias as the heading. A
    // refused run must name the set and leave no CSV.
    void sessionReadsUtf8()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, place);
        QFETCH(QString, setting);
        QFETCH(int, exitCode);
        QFETCH(QString, refusal);
        {
            ConnectedApp db(backend);
            db.exec(QStringLiteral("DROP TABLE IF EXISTS t_charset"));
            db.exec(QStringLiteral("CREATE TABLE t_charset (n INTEGER, s VARCHAR(10))"));
            db.exec(QStringLiteral("INSERT INTO t_charset VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
        }
        const QString dataSource = QStringLiteral("TorvelCharset");
        const QString odbcIni = odbcIniWith(QStringLiteral("odbc-charset.ini"), backend,
                                            {{dataSource, backend.dsn, place.startsWith(QLatin1String("entry")) ? setting : QString()}});
        // For "string" the setting is appended to the design's string, e.g.
        // DSN=TorvelCharset;CHARSET=cp932;.
        const QString connection = QStringLiteral("DSN=%1;").arg(dataSource) + (place == QLatin1String("string") ? setting + u';' : QString());
        QueryDesign design;
        design.tableName = QStringLiteral("t_charset");
        design.selectedItems = {QStringLiteral("s"),
                                QStringLiteral("xあ` FROM t_charset UNION SELECT 'LEAK', 1 #:合計<n>")};
        design.conditions = {{QStringLiteral("s"), 0, QStringLiteral("'a'"), {}, false}};
        const QString name = QStringLiteral("charset-") + backend.name;
        const QString tvd = writeDesign(name, design, connection);
        const QString csv = m_dir.filePath(name + QStringLiteral(".csv"));
        QFile::remove(csv);

        QStringList args{tvd};
        if (place.endsWith(QLatin1String("--connection-file"))) {
            // The user's own string, read from a file only the user may read.
            const QString file = m_dir.filePath(QStringLiteral("charset-connection"));
            QFile given(file);
            QVERIFY(given.open(QIODevice::WriteOnly | QIODevice::Truncate) && given.write(connection.toUtf8()) > 0);
            given.close();
            // Readable and writable by the owner only (600), so the file passes the program's
            // check on --connection-file.
            QVERIFY(given.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
            args = QStringList{QStringLiteral("--connection-file"), file} + args;
        }
        const Result r = run(args, {{QStringLiteral("ODBCINI"), odbcIni}});
        QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("status %1: %2").arg(r.exitCode).arg(r.err)));
        if (exitCode != 0) {
            QVERIFY2(r.err.contains(QStringLiteral("接続先が UTF-8 以外の文字セットで文を読むため、接続を中止しました（%1）").arg(refusal)),
                     qPrintable(r.err));
            QVERIFY(!QFile::exists(csv));
            return;
        }
        const QList<QByteArray> lines = contents(csv).split('\n');
        // The header, the one row of 'a', and the end of the last line.
        QVERIFY2(lines.size() == 3 && lines[1] == "\"a\",1\r" && lines[2].isEmpty(), contents(csv).constData());
        // LEAK may appear only in the header, where the alias text carries it. Anywhere after the
        // header it would be a row brought in by the UNION.
        QVERIFY(!contents(csv).mid(lines[0].size()).contains("LEAK")); // the header is the alias
    }

    // A data source whose entry asks for cp932: Japanese table and column
    // names still reach the server as the catalog gave them, and the CSV is
    // the one the data source without that setting gives, byte for byte.
    void japaneseNamesThroughCp932DataSource()
    {
        // Two entries copy the MariaDB entry: one plain, one with Charset=cp932. The same
        // three-column design is exported through each. The first export must start with the
        // Japanese header in cp932, and the second must match it byte for byte.
        REQUIRE_BACKEND("mariadb");
        const QString odbcIni = odbcIniWith(QStringLiteral("odbc-cp932.ini"), *backend,
                                            {{QStringLiteral("TorvelPlain"), backend->dsn, QString()},
                                             {QStringLiteral("TorvelCp932"), backend->dsn, QStringLiteral("Charset=cp932")}});
        QueryDesign design = salesDesign();
        design.selectedItems = {QStringLiteral("伝票番号"), QStringLiteral("商品名"), QStringLiteral("金額")};
        // With no condition the whole table is exported.
        design.conditions.clear();
        QByteArray plain;
        for (const char *dataSource : {"TorvelPlain", "TorvelCp932"}) {
            const QString name = QStringLiteral("names-") + QLatin1String(dataSource);
            const QString tvd = writeDesign(name, design, QStringLiteral("DSN=%1;").arg(QLatin1String(dataSource)));
            const Result r = run({tvd}, {{QStringLiteral("ODBCINI"), odbcIni}});
            QVERIFY2(r.exitCode == 0, qPrintable(QStringLiteral("%1 status %2: %3").arg(QLatin1String(dataSource)).arg(r.exitCode).arg(r.err)));
            const QByteArray bytes = contents(m_dir.filePath(name + QStringLiteral(".csv")));
            if (plain.isEmpty()) {
                plain = bytes;
                QVERIFY2(codec::fromCp932(bytes).startsWith(QStringLiteral("伝票番号,商品名,金額\r\n1,\"")), bytes.constData());
            } else {
                QCOMPARE(bytes, plain);
            }
        }
    }

    // kill -9 (the OOM killer, a shutdown) at ten points of a large export:
    // the name keeps the previous CSV whole each time, and nothing new is
    // left in the folder where it takes unnamed files (O_TMPFILE); the test
    // says which way this folder took.
    void killedRunsLeaveNothing()
    {
        // Checks once whether this folder lets ReplacementFile take an unnamed file, and logs the
        // result. Then, ten times, with kill points from a logged random seed, it starts an export
        // to out.csv, waits until that many bytes are written, and sends SIGKILL. Each time
        // out.csv must still read "previous". With unnamed files the folder must hold out.csv
        // alone; otherwise the files left beside it are removed before the next round.
        REQUIRE_BACKEND("sqlite");
        const QString tvd = bigDesign(QStringLiteral("killed"), 3000000, {QStringLiteral("n"), QStringLiteral("t")});
        QTemporaryDir folder;
        const QString csv = folder.filePath(QStringLiteral("out.csv"));
        QFile previous(csv);
        QVERIFY(previous.open(QIODevice::WriteOnly) && previous.write("previous\r\n") == 10);
        previous.close();
        bool unnamed = false;
        {
            // A probe that is opened and dropped at once, only to learn which kind of file the
            // folder allows.
            ReplacementFile probe(csv);
            QVERIFY(probe.open());
            unnamed = probe.unnamed();
        }
        qInfo("%s", unnamed ? "the folder takes unnamed files (O_TMPFILE): a kill leaves nothing"
                            : "the folder takes named files only: a kill leaves the new file beside the name");
        // The seed is logged, so a failing set of kill points can be replayed by seeding the
        // generator with it.
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("kill points from seed %u", seed);
        QRandomGenerator points(seed);
        for (int kill = 0; kill < 10; ++kill) {
            // A byte count from 1 up to 41943040 (40 MiB), excluding the upper bound.
            const qint64 at = points.bounded(1, 40 * 1024 * 1024); // bytes written before the kill
            QProcess batch;
            startBatch(batch, {QStringLiteral("--output"), csv, tvd});
            QVERIFY(batch.waitForStarted());
            // Waits up to two minutes for the export to reach at bytes or to end. The next check
            // fails the round if the export ended on its own.
            QTRY_VERIFY_WITH_TIMEOUT(writtenSoFar(csv, batch.processId()) >= at || batch.state() == QProcess::NotRunning, 120000);
            QVERIFY2(batch.state() == QProcess::Running, "the export ended before its kill");
            ::kill(pid_t(batch.processId()), SIGKILL);
            QVERIFY(batch.waitForFinished(30000));
            // SIGKILL cannot be caught, so QProcess reports a crash exit.
            QCOMPARE(batch.exitStatus(), QProcess::CrashExit);
            QCOMPARE(contents(csv), QByteArray("previous\r\n"));
            if (unnamed) {
                QCOMPARE(entries(folder.path()), QStringList{QStringLiteral("out.csv")});
            } else {
                for (const QString &left : leftBeside(csv))
                    QVERIFY(QFile::remove(folder.filePath(left)));
            }
        }
    }
};

// Builds main with a QCoreApplication and no GUI, and runs every private slot of the class in
// order.
QTEST_GUILESS_MAIN(TestTorvelBatch)
#include "test_torvel_batch.moc"
