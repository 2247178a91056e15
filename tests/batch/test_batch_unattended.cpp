// torvel-batch's options for runs nobody watches, against SQLite and PostgreSQL.
#include "common/codec.h"
#include "condfile/condition_file.h"
#include "core/query_design.h"
#include "core/settings.h"
#include "support/backends.h"
#include "support/connected_app.h"
#include "designer/create_csv.h"
#include "designer/designer_model.h"
#include "support/silent_listener.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Exit code and standard error of one batch run; the code stays -1 when the process did not end
// normally (a crash), so no test can mistake that for a real status.
struct Result {
    int exitCode = -1;
    QString err;
};

// Answers "(unreadable)" rather than an empty array when the file cannot be opened, so a
// comparison against expected bytes fails and shows why.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// Truncates first, so the file holds exactly these bytes; a short write stops the whole test run
// rather than letting a later comparison fail for the wrong reason.
void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Rows a spreadsheet would misread, and characters CP932 lacks: 😀 (U+1F600)
// and 𠮷 (U+20BB7) in the third row.
const QStringList kValues = {
    QStringLiteral("plain"),
    QStringLiteral("=HYPERLINK(\"http://example.invalid\")"),
    QStringLiteral("😀 と 𠮷"),
    QStringLiteral("-5"),
    QStringLiteral("@SUM(1)"),
};

} // namespace

// All test functions share one temporary directory; each names its files from a prefix plus the
// backend name, so data rows and earlier tests never overwrite each other's condition files or CSV
// output.
class TestBatchUnattended : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Set by backendOf for each data row and cleared first, so a skipped backend never leaves the
    // previous row's login for run() to pass on.
    QString m_connection; // of the backend in use

    // The table t_unattended (n, s text, x number) on the backend, made anew.
    void makeTable(const Backend &backend)
    {
        // The table is dropped and built again on every backendOf call, so each test starts from
        // the same five rows whatever earlier tests wrote.
        ConnectedApp db(backend);
        db.exec(QStringLiteral("DROP TABLE IF EXISTS t_unattended"));
        db.exec(QStringLiteral("CREATE TABLE t_unattended (n INTEGER, s VARCHAR(60), x INTEGER)"));
        for (int i = 0; i < kValues.size(); ++i) {
            QString quoted = kValues[i];
            // Single quotes are doubled to form an SQL string literal; the inserted text itself is
            // unchanged.
            quoted.replace(u'\'', QStringLiteral("''"));
            // n runs 1 to 5 and x is the row index, except the fourth row, whose x is -5 to match
            // its text "-5"; x is thus 0, 1, 2, -5, 4, letting formulaGuard show that the text
            // column gets the quote while the number column does not.
            db.exec(QStringLiteral("INSERT INTO t_unattended VALUES (%1, '%2', %3)").arg(i + 1).arg(quoted).arg(i == 3 ? -5 : i));
        }
    }

    // Writes a condition file for t_unattended with the given items and conditions, pointing its
    // CSV at name.csv in the temporary directory with a header line, and returns the .tvd path;
    // the connection string is put into the settings as well.
    QString design(const Backend &backend, const QString &name, const QStringList &items = {"n", "s", "x"},
                   const QList<ConditionRow> &conditions = {})
    {
        QueryDesign d;
        d.tableName = QStringLiteral("t_unattended");
        d.selectedItems = items;
        // A sort on n is set only when no conditions are given; the aggregate design in
        // formulaGuard therefore has none.
        if (conditions.isEmpty())
            d.sortKeys = {{QStringLiteral("n"), 0}};
        d.conditions = conditions;
        Settings settings;
        settings.connectionString = backend.connectionString;
        settings.csvFileName = m_dir.filePath(name + QStringLiteral(".csv"));
        settings.writeHeader = true;
        const QString path = m_dir.filePath(name + QStringLiteral(".tvd"));
        if (WriteConditionFile(path, d, settings) != 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A run with these arguments; the login comes with --connection, as the
    // condition file keeps none, unless the arguments give their own.
    Result run(QStringList args)
    {
        // Prepended only when a backend is in use and the caller passed no --connection of its
        // own, as retryOnlyWhatMayPass does with its wrong login.
        if (!m_connection.isEmpty() && !args.contains(QStringLiteral("--connection")))
            args = QStringList{QStringLiteral("--connection"), m_connection} + args;
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The variable is removed from the child's environment, so the login the child uses is
        // only the one the arguments name.
        environment.remove(QStringLiteral("TORVEL_CONNECTION"));
        process.setProcessEnvironment(environment);
        // Standard input is the null device, so the run cannot wait on a terminal; any read it
        // makes ends at once.
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral(TORVEL_BATCH), args);
        process.waitForFinished(120000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Shared data function: one column, backendName, with a row for SQLite and one for PostgreSQL.
    static void addTwoBackends()
    {
        QTest::addColumn<QString>("backendName");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "postgresql";
    }

    // Looks up the backend, rebuilds the table on it and records its connection for run(); on a
    // missing backend it returns empty and the caller skips.
    std::optional<Backend> backendOf(const QString &name)
    {
        std::optional<Backend> backend = testBackend(name);
        m_connection.clear();
        if (backend) {
            makeTable(*backend);
            m_connection = backend->connectionString;
        }
        return backend;
    }

private Q_SLOTS:
    void replacedCharactersAreCounted_data() { addTwoBackends(); }
    void replacedCharactersAreCounted()
    {
        QFETCH(QString, backendName);
        const std::optional<Backend> backend = backendOf(backendName);
        if (!backend)
            QSKIP(qPrintable(missingBackendMessage(backendName)));
        const QString tvd = design(*backend, QStringLiteral("replaced-") + backendName);
        const QString csv = m_dir.filePath(QStringLiteral("replaced-") + backendName + QStringLiteral(".csv"));

        const Result replaced = run({tvd});
        QCOMPARE(replaced.exitCode, 0);
        QVERIFY2(replaced.err.contains(QStringLiteral("CP932 にない文字 2 個を ? に置き換えました（最初: 4 行目 2 列目 U+1F600）")),
                 qPrintable(replaced.err));
        const QByteArray written = contents(csv);
        QVERIFY2(written.contains("3,\"? " + codec::toCp932(QStringLiteral("と")) + " ?\",2\r\n"), written.constData());

        // fail: the previous file stays, and nothing is left beside it.
        put(csv, "previous\r\n");
        // With --unmappable fail the same two characters make exit code 6 before anything is
        // written.
        const Result refused = run({QStringLiteral("--unmappable"), QStringLiteral("fail"), tvd});
        QCOMPARE(refused.exitCode, 6);
        QVERIFY2(refused.err.contains(QStringLiteral("CP932 にない文字が 2 個ある")), qPrintable(refused.err));
        QCOMPARE(contents(csv), QByteArray("previous\r\n"));
        // Hidden files are listed too, so a temporary file beside the CSV, hidden or not, would
        // show here.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("replaced-") + backendName + QStringLiteral(".csv.*")},
                                              QDir::Files | QDir::Hidden),
                 QStringList());

        // UTF-8 holds every character: nothing is replaced, nothing said.
        const Result utf8 = run({QStringLiteral("--encoding"), QStringLiteral("utf-8"), QStringLiteral("--unmappable"), QStringLiteral("fail"), tvd});
        QCOMPARE(utf8.exitCode, 0);
        QVERIFY2(!utf8.err.contains(QStringLiteral("CP932")), qPrintable(utf8.err));
        // The third row's text is found as UTF-8 bytes, unchanged.
        QVERIFY(contents(csv).contains(kValues[2].toUtf8()));

        // Text that CP932 holds is not counted; the header counts like any line.
        const Result clean = run({QStringLiteral("--unmappable"), QStringLiteral("fail"), design(*backend, QStringLiteral("clean-") + backendName, {"n", "x"})});
        QCOMPARE(clean.exitCode, 0);
        QCOMPARE(clean.err, QString());
    }

    void minRows_data()
    {
        addTwoBackends();
    }
    // The table has 5 rows: --min-rows 6 gives exit code 8 and leaves the previous file as it was,
    // 5 passes and writes header plus five lines, and -1 is refused as an argument with exit code
    // 2.
    void minRows()
    {
        QFETCH(QString, backendName);
        const std::optional<Backend> backend = backendOf(backendName);
        if (!backend)
            QSKIP(qPrintable(missingBackendMessage(backendName)));
        const QString tvd = design(*backend, QStringLiteral("min-") + backendName, {"n"});
        const QString csv = m_dir.filePath(QStringLiteral("min-") + backendName + QStringLiteral(".csv"));
        put(csv, "previous\r\n");
        const Result few = run({QStringLiteral("--min-rows"), QStringLiteral("6"), tvd});
        QCOMPARE(few.exitCode, 8);
        QVERIFY2(few.err.contains(QStringLiteral("出力が 5 件で、--min-rows の 6 件に足りない")), qPrintable(few.err));
        QCOMPARE(contents(csv), QByteArray("previous\r\n"));
        QCOMPARE(run({QStringLiteral("--min-rows"), QStringLiteral("5"), tvd}).exitCode, 0);
        QCOMPARE(contents(csv), QByteArray("n\r\n1\r\n2\r\n3\r\n4\r\n5\r\n"));
        QCOMPARE(run({QStringLiteral("--min-rows"), QStringLiteral("-1"), tvd}).exitCode, 2);
    }

    void formulaGuard_data() { addTwoBackends(); }
    // UTF-8 is used throughout so no replacement muddies the bytes. Without --formula-guard the
    // HYPERLINK text is written quoted with its inner quotes doubled; with it, text beginning with
    // "=", "-" or "@" gets a leading apostrophe inside the quotes, while "plain" and the third row
    // stay as they are.
    void formulaGuard()
    {
        QFETCH(QString, backendName);
        const std::optional<Backend> backend = backendOf(backendName);
        if (!backend)
            QSKIP(qPrintable(missingBackendMessage(backendName)));
        const QString tvd = design(*backend, QStringLiteral("guard-") + backendName);
        const QString csv = m_dir.filePath(QStringLiteral("guard-") + backendName + QStringLiteral(".csv"));
        const QStringList utf8 = {QStringLiteral("--encoding"), QStringLiteral("utf-8")};

        QCOMPARE(run(utf8 + QStringList{tvd}).exitCode, 0);
        const QByteArray unguarded = contents(csv);
        QVERIFY2(unguarded.contains("2,\"=HYPERLINK(\"\"http://example.invalid\"\")\",1\r\n"), unguarded.constData());

        QCOMPARE(run(utf8 + QStringList{QStringLiteral("--formula-guard"), tvd}).exitCode, 0);
        const QByteArray guarded = contents(csv);
        const QByteArray expected = "n,s,x\r\n"
                                    "1,\"plain\",0\r\n"
                                    "2,\"'=HYPERLINK(\"\"http://example.invalid\"\")\",1\r\n"
                                    "3,\"" + kValues[2].toUtf8() + "\",2\r\n"
                                    "4,\"'-5\",-5\r\n" // the text column gets the quote; the number stays one
                                    "5,\"'@SUM(1)\",4\r\n";
        QCOMPARE(guarded, expected);

        // An aggregate goes by its result's type: MAX over text is guarded too.
        const QString aggregate = design(*backend, QStringLiteral("guard-max-") + backendName, {QStringLiteral("最大:最大値<s>")},
                                         {{QStringLiteral("n"), design::OpEqual, QStringLiteral("2"), {}, false}});
        QCOMPARE(run(utf8 + QStringList{QStringLiteral("--formula-guard"), aggregate}).exitCode, 0);
        const QByteArray max = contents(m_dir.filePath(QStringLiteral("guard-max-") + backendName + QStringLiteral(".csv")));
        QCOMPARE(max, QByteArray("最大\r\n'=HYPERLINK(\"\"http://example.invalid\"\")\r\n").replace("'=HYPERLINK", "\"'=HYPERLINK").replace(")\r\n", ")\"\r\n"));
    }

    void lockKeepsOverlappingRunsOut_data() { addTwoBackends(); }
    // The lock file is hidden beside the CSV, named "." + name + ".csv.lock", and survives the
    // run. This process then takes an exclusive flock on it, and the locked run must exit with 10,
    // name the CSV and leave its previous contents.
    void lockKeepsOverlappingRunsOut()
    {
        QFETCH(QString, backendName);
        const std::optional<Backend> backend = backendOf(backendName);
        if (!backend)
            QSKIP(qPrintable(missingBackendMessage(backendName)));
        const QString name = QStringLiteral("locked-") + backendName;
        const QString tvd = design(*backend, name, {"n"});
        const QString csv = m_dir.filePath(name + QStringLiteral(".csv"));
        const QString lockPath = m_dir.filePath(QStringLiteral(".") + name + QStringLiteral(".csv.lock"));

        QCOMPARE(run({QStringLiteral("--lock"), tvd}).exitCode, 0);
        QVERIFY2(QFile::exists(lockPath), "the lock file stays, so that no run locks a file of its own");
        put(csv, "previous\r\n");

        // Another run holds the lock, as a run would.
        const int held = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        const Result busy = run({QStringLiteral("--lock"), tvd});
        ::close(held);
        QCOMPARE(busy.exitCode, 10);
        QVERIFY2(busy.err.contains(QStringLiteral("別の実行がこのＣＳＶファイルに書いている")) && busy.err.contains(csv), qPrintable(busy.err));
        QCOMPARE(contents(csv), QByteArray("previous\r\n"));
        // Without --lock nothing is looked at.
        QCOMPARE(run({tvd}).exitCode, 0);
        QCOMPARE(contents(csv), QByteArray("n\r\n1\r\n2\r\n3\r\n4\r\n5\r\n"));
        // The lock never follows a link planted at its name.
        QVERIFY(QFile::remove(lockPath));
        // The link points at a file that does not exist; the locked run must end with exit code 6
        // and must not create that file through the link.
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("elsewhere")), lockPath));
        QCOMPARE(run({QStringLiteral("--lock"), tvd}).exitCode, 6);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::remove(lockPath));
    }

    void logHasALinePerRun_data() { addTwoBackends(); }
    // The condition file's name contains a tab; the CSV goes to a tab-free path via --output. Two
    // runs append two lines (the second failing --min-rows 9 with exit code 8), so the log splits
    // into three parts, the last empty after the final newline.
    void logHasALinePerRun()
    {
        QFETCH(QString, backendName);
        const std::optional<Backend> backend = backendOf(backendName);
        if (!backend)
            QSKIP(qPrintable(missingBackendMessage(backendName)));
        // A tab in the condition file's name is written as \t.
        const QString name = QStringLiteral("log\tged-") + backendName;
        const QString tvd = design(*backend, name);
        const QString csv = m_dir.filePath(QStringLiteral("logged-") + backendName + QStringLiteral(".csv"));
        const QString log = m_dir.filePath(QStringLiteral("runs-") + backendName + QStringLiteral(".log"));
        // One second earlier than now, so a start time written without fractions of a second still
        // counts as at or after it.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QStringList output = {QStringLiteral("--output"), csv};
        QCOMPARE(run(output + QStringList{QStringLiteral("--log"), log, tvd}).exitCode, 0);
        QCOMPARE(run(output + QStringList{QStringLiteral("--log"), log, QStringLiteral("--min-rows"), QStringLiteral("9"), tvd}).exitCode, 8);

        const QList<QByteArray> lines = contents(log).split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[2], QByteArray());
        const QList<QByteArray> first = lines[0].split('\t');
        const QList<QByteArray> second = lines[1].split('\t');
        QCOMPARE(first.size(), 9);
        QCOMPARE(second.size(), 9);
        const QDateTime start = QDateTime::fromString(QString::fromUtf8(first[0]), Qt::ISODate);
        QVERIFY2(start.isValid() && start >= before && start <= QDateTime::currentDateTime(), first[0].constData());
        // A zone must follow the time: "+", "Z", or a "-" after index 10, past the date's own
        // dashes at 4 and 7.
        QVERIFY2(first[0].contains('+') || first[0].endsWith('Z') || first[0].lastIndexOf('-') > 10, first[0].constData());
        QVERIFY(first[1].toDouble() >= 0);
        QCOMPARE(first[2], QByteArray("0"));
        QCOMPARE(first[3], QByteArray("5"));
        // Checked after both runs: the failed second run left the CSV in place, so its size is
        // still the first run's.
        QCOMPARE(first[4].toLongLong(), QFileInfo(csv).size());
        QCOMPARE(first[5], QByteArray("2"));
        QString escaped = tvd;
        escaped.replace(u'\t', QStringLiteral("\\t"));
        QCOMPARE(QString::fromUtf8(first[6]), escaped);
        QCOMPARE(QString::fromUtf8(first[7]), csv);
        QVERIFY2(first[8].startsWith("CP932 にない文字 2 個"), first[8].constData());
        QCOMPARE(second[2], QByteArray("8"));
        QCOMPARE(second[3], QByteArray("5"));

        // A log that cannot be written is a warning; the run's status stands.
        const Result unwritable = run(output + QStringList{QStringLiteral("--log"), m_dir.path(), tvd});
        QCOMPARE(unwritable.exitCode, 0);
        QVERIFY2(unwritable.err.contains(QStringLiteral("警告: 実行記録を書けません")), qPrintable(unwritable.err));
    }

    void retryOnlyWhatMayPass_data()
    {
        QTest::addColumn<QString>("server"); // "refusing", "wrong password"
        QTest::addColumn<int>("retries");
        QTest::newRow("refused port, tried again") << "refusing" << 2;
        QTest::newRow("wrong password, never again") << "wrong password" << 0;
    }
    // Both connections use a wrong password and exit with code 3. With --retry 2 and no wait, a
    // refused port is tried again, showing the messages for 1/2 and 2/2; a reachable server
    // rejecting the password shows neither.
    void retryOnlyWhatMayPass()
    {
        QFETCH(QString, server);
        QFETCH(int, retries);
        const std::optional<Backend> backend = backendOf(QStringLiteral("postgresql"));
        if (!backend)
            QSKIP(qPrintable(missingBackendMessage(QStringLiteral("postgresql"))));
        RefusingPort refusing;
        const QString port = server == QLatin1String("refusing") ? QString::number(refusing.port())
                                                                  : qEnvironmentVariable("TORVEL_TEST_PG_PORT");
        const QString connection = QStringLiteral("DRIVER=TorvelPostgreSQL;Servername=127.0.0.1;Port=%1;Database=torvel;UID=torvel;PWD=wrong;")
                                       .arg(port);
        const QString tvd = design(*backend, QStringLiteral("retry"), {"n"});
        const Result r = run({QStringLiteral("--connection"), connection, QStringLiteral("--retry"), QStringLiteral("2"),
                              QStringLiteral("--retry-wait"), QStringLiteral("0"), tvd});
        QCOMPARE(r.exitCode, 3);
        for (int i = 1; i <= 2; ++i)
            QCOMPARE(r.err.contains(QStringLiteral("接続を 0 秒後にやり直します（%1/2 回目）").arg(i)), i <= retries);
    }

    // The designer's run says the same in its status line, after its usual text;
    // torvelo.ini's 数式ガード=1 is the designer's --formula-guard.
    void designerSaysSoToo_data() { addTwoBackends(); }
    // The designer model runs CreateCsv on the same table; the queued No answers the prompt about
    // the double quotes. Its status line is the usual text plus the replaced count, and its output
    // has no formula guard until formulaGuard is set in the settings.
    void designerSaysSoToo()
    {
        QFETCH(QString, backendName);
        const std::optional<Backend> backend = backendOf(backendName);
        if (!backend)
            QSKIP(qPrintable(missingBackendMessage(backendName)));
        ConnectedApp db(*backend);
        DesignerModel d(db.app, db.catalog);
        pickTableNamed(d, QStringLiteral("t_unattended"));
        d.moveAll();
        d.chkSql = false;
        d.txtName = m_dir.filePath(QStringLiteral("designer-") + backendName + QStringLiteral(".csv"));
        RecordingSeams seams(db.app);
        RunSeams s = seams.seams();
        // The HYPERLINK value holds double quotes: keep them doubled.
        db.prompts.answers.enqueue(Answer::No);
        const RunOutcome cp932 = CreateCsv(d, s);
        QCOMPARE(cp932.result, qint16(0));
        const QString usual = QStringLiteral("5件をＣＳＶファイルに出力しました：") + d.txtName;
        QCOMPARE(d.lblMsg, usual + QStringLiteral("（CP932 にない文字 2 個を ? にしました）"));
        QVERIFY(!contents(d.txtName).contains("'="));

        RunOptions utf8;
        utf8.encoding = csv_format::Encoding::Utf8;
        db.app.settings.formulaGuard = true;
        db.prompts.answers.enqueue(Answer::No);
        // With UTF-8 nothing is replaced, so the status line is exactly the usual text, while the
        // guard now adds the apostrophes.
        QCOMPARE(CreateCsv(d, s, utf8).result, qint16(0));
        QCOMPARE(d.lblMsg, usual);
        QVERIFY2(contents(d.txtName).contains("\"'=HYPERLINK(") && contents(d.txtName).contains(",\"'-5\",-5\r\n"),
                 contents(d.txtName).constData());
    }

    // The help text must list each unattended option with its argument form and the descriptions
    // of exit codes 8 and 10.
    void optionsInHelp()
    {
        QProcess help;
        help.start(QStringLiteral(TORVEL_BATCH), {QStringLiteral("--help")});
        QVERIFY(help.waitForFinished());
        const QByteArray text = help.readAllStandardOutput();
        for (const char *option : {"--lock", "--log FILE", "--min-rows N", "--retry N", "--retry-wait SECONDS",
                                   "--unmappable replace|fail", "--formula-guard", "8 fewer rows", "10 another run holds the"})
            QVERIFY2(text.contains(option), option);
    }
};

// Runs the tests with a QCoreApplication, no GUI application.
QTEST_GUILESS_MAIN(TestBatchUnattended)
#include "test_batch_unattended.moc"
