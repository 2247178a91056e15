/*
 * Checks the guide's documented date forms against every test backend. The examples are read out
 * of the guide's table of value forms, and each is written into a condition file. The batch
 * executable at TORVEL_BATCH is then run as a child process. With --sql, the statement it prints
 * is run on a live connection and the first id is compared. Without --sql, the exit status and the
 * message on stderr are checked.
 */
#include "condfile/condition_file.h"
#include "core/query_design.h"
#include "core/settings.h"
#include "support/connected_app.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The examples of the date row in the guide's table of value forms.
QStringList guideDateExamples()
{
    QFile guide(QStringLiteral(TORVEL_GUIDE));
    if (!guide.open(QIODevice::ReadOnly))
        qFatal("cannot read the guide");
    const QString text = QString::fromUtf8(guide.readAll());
    // The pattern matches one whole table line whose first cell is 日付・時刻 and captures its last
    // cell. MultilineOption lets ^ and $ match at every line.
    static const QRegularExpression row(QStringLiteral("^\\| 日付・時刻 \\| [^|]+ \\| ([^\\n]+) \\|$"),
                                        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = row.match(text);
    QStringList examples;
    static const QRegularExpression code(QStringLiteral("`([^`]+)`"));
    // Each backquoted span in that cell is one example. If no row matched, the list is empty, and
    // the size check in guideExamplesWork fails.
    for (auto it = code.globalMatch(match.captured(1)); it.hasNext();)
        examples << it.next().captured(1);
    return examples;
}

// exitCode stays -1 unless the child exited normally, so a crash can never look like status 0.
struct Batch {
    int exitCode = -1;
    QString out;
    QString err;
};

Batch runBatch(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The connection comes only from the --connection argument, never from an inherited
    // TORVEL_CONNECTION.
    environment.remove(QStringLiteral("TORVEL_CONNECTION"));
    process.setProcessEnvironment(environment);
    // Standard input is the null device, so the child reads end of input at once instead of
    // waiting on the test's input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral(TORVEL_BATCH), args);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestGuideDates : public QObject {
    Q_OBJECT
private:
    // This directory holds the .tvd and .csv files for the object's lifetime. Names include the
    // backend, so each example overwrites the same pair.
    QTemporaryDir m_dir;

    // A design on t_guide_dates: its ids whose day is on or after the value.
    QString design(const Backend &backend, const QString &value, const QString &name, const QString &column = QStringLiteral("sold_on"))
    {
        QueryDesign d;
        d.tableName = QStringLiteral("t_guide_dates");
        d.selectedItems = {QStringLiteral("id")};
        // The design has one condition: column >= value. Its rows are sorted on id.
        d.conditions = {{column, design::OpGreaterOrEqual, value, {}, false}};
        d.sortKeys = {{QStringLiteral("id"), 0}};
        Settings settings;
        settings.connectionString = backend.connectionString;
        settings.csvFileName = m_dir.filePath(name + QStringLiteral(".csv"));
        const QString path = m_dir.filePath(name + QStringLiteral(".tvd"));
        // A condition file that cannot be written stops the whole run.
        if (WriteConditionFile(path, d, settings) != 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    // The guide's date examples are what works on every database here: each
    // is built by torvel-batch --sql and the statement picks the right rows.
    // The "#…#" form it warns about fails on each of them.
    void guideExamplesWork_data()
    {
        addBackendRows();
    }
    void guideExamplesWork()
    {
        QFETCH(Backend, backend);
        const QStringList examples = guideDateExamples();
        QVERIFY2(examples.size() >= 2, qPrintable(examples.join(u' ')));
        ConnectedApp db(backend);
        // The table is dropped first so that rows left by an earlier failed run cannot change the
        // first id.
        db.exec(QStringLiteral("DROP TABLE IF EXISTS t_guide_dates"));
        db.exec(QStringLiteral("CREATE TABLE t_guide_dates (id INTEGER, sold_on DATE)"));
        // Id 1 is 2000-01-01, id 2 is 2024-06-01 and id 3 is today, so >= picks 2 for a fixed
        // example and 3 for %%TODAY.
        db.exec(QStringLiteral("INSERT INTO t_guide_dates VALUES (1, '2000-01-01'), (2, '2024-06-01'), (3, CURRENT_DATE)"));
        const QStringList login = {QStringLiteral("--connection"), backend.connectionString};
        for (const QString &example : examples) {
            // --sql makes the batch print the built statement. Its exit code and stderr are
            // checked before the statement is run on db.
            const Batch sql = runBatch(QStringList{QStringLiteral("--sql"), design(backend, example, backend.name + QStringLiteral("-sql"))} + login);
            QVERIFY2(sql.exitCode == 0, qPrintable(example + u' ' + sql.err));
            const QString first = example.contains(QLatin1String("%%TODAY")) ? QStringLiteral("3") : QStringLiteral("2");
            QCOMPARE(db.value(sql.out.trimmed()), first);
        }
        // The same design with the #…# form, run without --sql, must end with status 6.
        const Batch hash = runBatch(QStringList{design(backend, QStringLiteral("#2024/06/01#"), backend.name + QStringLiteral("-hash"))} + login);
        QCOMPARE(hash.exitCode, 6);
        db.exec(QStringLiteral("DROP TABLE t_guide_dates"));
    }

    // The forms the guide says a date column refuses: the message it quotes
    // and status 5 on every database; a column of no type class (BIGINT)
    // takes them as the value grammar reads them.
    void refusedDateForms_data()
    {
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<QString>("value");
        // There is one row for each backend and each of the four forms a date column refuses. With
        // no backends, the test is skipped.
        for (const Backend &backend : testBackends()) {
            for (const char *value : {"{d '2024-06-01'}", "{ts '2024-06-01 00:00:00'}", "%%TODAY%%", "%%TODAY-7D%%"})
                QTest::addRow("%s %s", qPrintable(backend.name), value) << backend << QString::fromLatin1(value);
        }
        if (testBackends().isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
    }
    void refusedDateForms()
    {
        QFETCH(Backend, backend);
        QFETCH(QString, value);
        ConnectedApp db(backend);
        db.exec(QStringLiteral("DROP TABLE IF EXISTS t_guide_dates"));
        db.exec(QStringLiteral("CREATE TABLE t_guide_dates (id INTEGER, sold_on DATE, big BIGINT)"));
        const QStringList login = {QStringLiteral("--connection"), backend.connectionString};
        const Batch refused = runBatch(QStringList{design(backend, value, backend.name + QStringLiteral("-refused"))} + login);
        // A DATE column refuses the form with status 5 and the quoted message.
        QCOMPARE(refused.exitCode, 5);
        QVERIFY2(refused.err.contains(QStringLiteral("日付データは’または＃で括ってください")), qPrintable(refused.err));
        // The same value on the BIGINT column is accepted, and the statement is built with status
        // 0.
        const Batch unclassified =
            runBatch(QStringList{QStringLiteral("--sql"), design(backend, value, backend.name + QStringLiteral("-big"), QStringLiteral("big"))} + login);
        QVERIFY2(unclassified.exitCode == 0, qPrintable(unclassified.err));
        db.exec(QStringLiteral("DROP TABLE t_guide_dates"));
    }
};

QTEST_GUILESS_MAIN(TestGuideDates)
#include "test_guide_dates.moc"
