#include "export/document_launch.h"

#include "core/app_state.h"
#include "export/run_and_wait.h"
#include "export/run_seams.h"
#include "support/peer_programs.h"
#include "support/scripted_prompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct CountingPump : EventPump {
    int yields = 0;
    void yield() override { ++yields; }
};

// A folder with blanks in its name; the peers record their arguments there.
struct Env {
    QTemporaryDir temp;
    QString dir = temp.filePath(u"dir with blanks"_s);
    QString argv = dir + u"/argv.txt"_s;
    ScriptedPrompts prompts;
    AppState app{prompts};

    QString csv(const QString &name)
    {
        QFile file(dir + u'/' + name);
        file.open(QIODevice::WriteOnly);
        return file.fileName();
    }
};

} // namespace

class TestDocumentLaunch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The command is split into words, double quotes grouping, but no shell runs:
    // the file, blanks and all, arrives as one last argument.
    void csvOpensWithTheConfiguredCommand()
    {
        Env env;
        const QString viewer = peer::argumentRecorder(env.dir + u"/my viewer"_s, env.argv);
        const QString file = env.csv(u"売上 一覧.csv"_s);
        env.app.settings.excelCommand = u"\"%1\"  --calc \"two words\" -x"_s.arg(viewer);
        peer::SearchPath path(env.dir + u"/nothing here"_s); // no fallback could hide a failure

        openCsvAfterRun(env.app, file);

        QTRY_COMPARE(peer::recordedArguments(env.argv),
                     (QStringList{u"--calc"_s, u"two words"_s, u"-x"_s, file}));
    }

    void withoutACommandTheDocumentStarterOpensIt()
    {
        Env env;
        peer::argumentRecorder(env.dir + u"/bin/xdg-open"_s, env.argv);
        peer::SearchPath path(env.dir + u"/bin"_s);
        const QString file = env.csv(u"my data.csv"_s);

        openCsvAfterRun(env.app, file);

        QTRY_COMPARE(peer::recordedArguments(env.argv), QStringList{file});
    }

    // When the command cannot start, the first text editor found takes the file.
    void aCommandThatCannotStartFallsBackToATextEditor()
    {
        Env env;
        peer::argumentRecorder(env.dir + u"/bin/mousepad"_s, env.argv);
        peer::writeScript(env.dir + u"/bin/xed"_s, u"exit 0\n"_s);
        peer::SearchPath path(env.dir + u"/bin"_s);
        env.app.settings.excelCommand = u"\"%1/no such viewer\""_s.arg(env.dir);
        const QString file = env.csv(u"my data.csv"_s);

        openCsvAfterRun(env.app, file);

        QTRY_COMPARE(peer::recordedArguments(env.argv), QStringList{file});
    }

    void nothingToStartIsNoError()
    {
        Env env;
        peer::SearchPath path(env.dir + u"/nothing here"_s);
        env.app.settings.excelCommand = u"\"%1/no such viewer\""_s.arg(env.dir);
        QVERIFY(!document_launch::openWithCommand(env.app.settings.excelCommand, env.csv(u"a.csv"_s)));
        openCsvAfterRun(env.app, env.dir + u"/a.csv"_s);
        QCOMPARE(env.prompts.messages, QStringList());
    }

    // The file the export wrote is opened: the name as typed when it exists,
    // else without the blanks around it.
    void blanksAroundTheName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("existing");
        QTest::newRow("trailing blank, no such file") << u"data.csv  "_s << u"data.csv"_s;
        QTest::newRow("leading blank in the real name") << u" data.csv"_s << u" data.csv"_s;
    }
    void blanksAroundTheName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, existing);
        Env env;
        peer::argumentRecorder(env.dir + u"/bin/xdg-open"_s, env.argv);
        peer::SearchPath path(env.dir + u"/bin"_s);
        env.csv(existing);
        openCsvAfterRun(env.app, env.dir + u'/' + typed);
        QTRY_COMPARE(peer::recordedArguments(env.argv), QStringList{env.dir + u'/' + existing});
    }

    void runAndWaitReportsHowTheProgramEnded_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("crashed");
        QTest::addColumn<QString>("errorOutput");
        QTest::newRow("success") << u"exit 0"_s << true << 0 << false << u""_s;
        QTest::newRow("failure with a message")
            << u"printf '変換できません\\n' >&2; exit 1"_s << false << 1 << false << u"変換できません\n"_s;
        QTest::newRow("killed") << u"kill -KILL $$"_s << false << -1 << true << u""_s;
    }
    void runAndWaitReportsHowTheProgramEnded()
    {
        QFETCH(QString, script);
        QFETCH(bool, succeeded);
        QFETCH(int, exitCode);
        QFETCH(bool, crashed);
        QFETCH(QString, errorOutput);
        Env env;
        const QString program = peer::writeScript(env.dir + u"/a program"_s, u"/bin/sleep 0.2\n"_s + script + u'\n');
        CountingPump pump;
        const ProcessOutcome outcome = RunAndWait(program, {}, pump);
        QVERIFY(outcome.started);
        QCOMPARE(outcome.succeeded(), succeeded);
        QCOMPARE(outcome.crashed, crashed);
        if (!crashed)
            QCOMPARE(outcome.exitCode, exitCode);
        QCOMPARE(outcome.errorOutput, errorOutput);
        QVERIFY2(pump.yields > 1, "window events run while the program works");
    }

    void runAndWaitPassesArgumentsUntouched()
    {
        Env env;
        const QString program = peer::argumentRecorder(env.dir + u"/a program"_s, env.argv);
        const QStringList arguments{env.dir + u"/a b.csv"_s, u""_s, u"-Sheet:売上 表"_s, u"\"quoted\""_s, u"$HOME"_s};
        CountingPump pump;
        QVERIFY(RunAndWait(program, arguments, pump).succeeded());
        QCOMPARE(peer::recordedArguments(env.argv), arguments);
    }

    void runAndWaitOnAMissingProgram()
    {
        Env env;
        CountingPump pump;
        const ProcessOutcome outcome = RunAndWait(env.dir + u"/missing"_s, {}, pump);
        QVERIFY(!outcome.started);
        QVERIFY(!outcome.succeeded());
    }
};

QTEST_GUILESS_MAIN(TestDocumentLaunch)
#include "test_document_launch.moc"
