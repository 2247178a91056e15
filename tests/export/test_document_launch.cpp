#include "export/document_launch.h"

#include "core/app_state.h"
#include "export/run_and_wait.h"
#include "export/run_seams.h"
#include "export/texts.h"
#include "support/peer_programs.h"
#include "support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct CountingPump : EventPump {
    int yields = 0;
    void yield() override { ++yields; }
};

// A folder with blanks in its name; the peers record their arguments there.
// No $VISUAL unless a test sets one.
struct Env {
    QTemporaryDir temp;
    QString dir = temp.filePath(u"dir with blanks"_s);
    QString argv = dir + u"/argv.txt"_s;
    peer::Variable visual{"VISUAL", QString()};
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

    // LibreOffice, configured by name or by path, is told how the file is
    // written: the character set of the run, and the rest of the export's form.
    void libreOfficeGetsTheImportOptions_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QString>("charset");
        QTest::newRow("soffice, CP932") << u"soffice"_s << int(csv_format::Encoding::Cp932) << u"60"_s;
        QTest::newRow("libreoffice, UTF-8") << u"libreoffice"_s << int(csv_format::Encoding::Utf8) << u"76"_s;
        QTest::newRow("localc, UTF-8 with BOM") << u"localc"_s << int(csv_format::Encoding::Utf8Bom) << u"76"_s;
    }
    void libreOfficeGetsTheImportOptions()
    {
        QFETCH(QString, program);
        QFETCH(int, encoding);
        QFETCH(QString, charset);
        Env env;
        const QString office = peer::argumentRecorder(env.dir + u"/bin/"_s + program, env.argv);
        const QString file = env.csv(u"売上 一覧.csv"_s);
        env.app.settings.excelCommand = u"\"%1\" --calc"_s.arg(office);
        peer::SearchPath path(env.dir + u"/nothing here"_s);

        openCsvAfterRun(env.app, file, csv_format::Encoding(encoding));

        const QString filter = u"--infilter=Text - txt - csv (StarCalc):44,34,%1,1,,1041,false,true"_s.arg(charset);
        QTRY_COMPARE(peer::recordedArguments(env.argv), (QStringList{u"--calc"_s, filter, file}));
    }

    // Without a command, the document starter would hand the file to the
    // desktop's CSV program; when that is LibreOffice it is started itself,
    // with the import options. Another program is left to the starter.
    void theDesktopsLibreOfficeGetsTheImportOptions_data()
    {
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("exec");
        QTest::addColumn<bool>("direct");
        QTest::newRow("LibreOffice Calc") << u"libreoffice-calc.desktop"_s << u"libreoffice --calc %U"_s << true;
        QTest::newRow("Gnumeric") << u"gnumeric.desktop"_s << u"gnumeric %U"_s << false;
    }
    void theDesktopsLibreOfficeGetsTheImportOptions()
    {
        QFETCH(QString, application);
        QFETCH(QString, exec);
        QFETCH(bool, direct);
        Env env;
        const QString bin = env.dir + u"/bin"_s;
        const QString program = exec.section(u' ', 0, 0);
        peer::argumentRecorder(bin + u'/' + program, env.argv);
        peer::argumentRecorder(bin + u"/xdg-open"_s, env.argv + u".starter"_s);
        peer::writeScript(bin + u"/xdg-mime"_s,
                          u"[ \"$*\" = 'query default text/csv' ] && echo %1\n"_s.arg(application));
        QVERIFY(QDir().mkpath(env.dir + u"/share/applications"_s));
        QFile entry(env.dir + u"/share/applications/"_s + application);
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write(u"[Desktop Entry]\nName=Calc\nExec=%1\n[Desktop Action New]\nExec=other\n"_s.arg(exec).toUtf8());
        entry.close();
        peer::Variable dataHome("XDG_DATA_HOME", env.dir + u"/share"_s);
        peer::Variable dataDirs("XDG_DATA_DIRS", env.dir + u"/nothing here"_s);
        peer::SearchPath path(bin);
        const QString file = env.csv(u"my data.csv"_s);

        openCsvAfterRun(env.app, file, csv_format::Encoding::Cp932);

        if (direct) {
            QTRY_COMPARE(peer::recordedArguments(env.argv),
                         (QStringList{u"--calc"_s, u"--infilter="_s + document_launch::libreOfficeCsvFilter(csv_format::Encoding::Cp932), file}));
        } else {
            QTRY_COMPARE(peer::recordedArguments(env.argv + u".starter"_s), QStringList{file});
            QVERIFY(peer::recordedArguments(env.argv).isEmpty());
        }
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

    // When nothing can open the file, the user is told, with its path.
    void nothingToStartIsTold()
    {
        Env env;
        peer::SearchPath path(env.dir + u"/nothing here"_s);
        env.app.settings.excelCommand = u"\"%1/no such viewer\""_s.arg(env.dir);
        const QString file = env.csv(u"a.csv"_s);
        openCsvAfterRun(env.app, file);
        QTRY_COMPARE(env.prompts.messages, QStringList{texts::nothingOpensFile() + u'\r' + file});
    }

    // The document starter that fails ("no method available", or another
    // non-zero end) hands the CSV file to $VISUAL, else to the first text
    // editor installed; when none is there, the user is told.
    void aFailingStarterFallsBack_data()
    {
        QTest::addColumn<QString>("starter");
        QTest::addColumn<bool>("visual");
        QTest::addColumn<bool>("editor");
        QTest::addColumn<QString>("opener");
        const QString noMethod = u"echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3"_s;
        QTest::newRow("no method, $VISUAL") << noMethod << true << true << u"visual"_s;
        QTest::newRow("no method, an editor") << noMethod << false << true << u"mousepad"_s;
        QTest::newRow("exit 4, an editor") << u"exit 4"_s << false << true << u"mousepad"_s;
        QTest::newRow("no method, nothing else") << noMethod << false << false << QString();
    }
    void aFailingStarterFallsBack()
    {
        QFETCH(QString, starter);
        QFETCH(bool, visual);
        QFETCH(bool, editor);
        QFETCH(QString, opener);
        Env env;
        const QString bin = env.dir + u"/bin"_s;
        peer::writeScript(bin + u"/xdg-open"_s, starter + u'\n');
        const QString visualArgv = env.dir + u"/visual argv.txt"_s;
        const QString editorArgv = env.dir + u"/mousepad argv.txt"_s;
        if (editor)
            peer::argumentRecorder(bin + u"/mousepad"_s, editorArgv);
        peer::argumentRecorder(env.dir + u"/my editor"_s, visualArgv);
        peer::Variable visualEditor("VISUAL", visual ? u"\"%1/my editor\" --new-window"_s.arg(env.dir) : QString());
        peer::SearchPath path(bin);
        const QString file = env.csv(u"売上 一覧.csv"_s);

        openCsvAfterRun(env.app, file);

        if (opener == u"visual"_s) {
            QTRY_COMPARE(peer::recordedArguments(visualArgv), (QStringList{u"--new-window"_s, file}));
        } else if (opener == u"mousepad"_s) {
            QTRY_COMPARE(peer::recordedArguments(editorArgv), QStringList{file});
        } else {
            QTRY_COMPARE(env.prompts.messages, QStringList{texts::nothingOpensFile() + u'\r' + file});
            return;
        }
        QCOMPARE(env.prompts.messages, QStringList());
    }

    // A document starter that ends well has opened the file: no editor follows.
    void aStarterThatSucceedsIsTheLast()
    {
        Env env;
        const QString bin = env.dir + u"/bin"_s;
        peer::argumentRecorder(bin + u"/xdg-open"_s, env.argv);
        const QString editorArgv = env.dir + u"/mousepad argv.txt"_s;
        peer::argumentRecorder(bin + u"/mousepad"_s, editorArgv);
        peer::SearchPath path(bin);
        const QString file = env.csv(u"my data.csv"_s);
        int finished = 0;
        bool opened = false;
        document_launch::openWithFirst(document_launch::csvOpeners(QString(), file), [&](bool result) {
            ++finished;
            opened = result;
        });
        QTRY_COMPARE(finished, 1);
        QVERIFY(opened);
        QCOMPARE(peer::recordedArguments(env.argv), QStringList{file});
        QVERIFY(!QFile::exists(editorArgv));
    }

    // A viewer that is still running after the wait has opened the file, and
    // how it ends later (the real xdg-open passes on the status of the viewer
    // it waited for) changes nothing: no other opener follows, nothing is told.
    void aViewerStillRunningHasOpenedIt_data()
    {
        QTest::addColumn<QString>("laterStatus");
        QTest::newRow("ends well later") << u"0"_s;
        QTest::newRow("fails later") << u"3"_s;
    }
    void aViewerStillRunningHasOpenedIt()
    {
        QFETCH(QString, laterStatus);
        Env env;
        const QString bin = env.dir + u"/bin"_s;
        const QString going = env.dir + u"/going"_s;
        // It runs until the test lets it go.
        peer::writeScript(bin + u"/xdg-open"_s,
                          u"while [ ! -e '%1' ]; do sleep 0.05; done\nexit %2\n"_s.arg(going, laterStatus));
        const QString editorArgv = env.dir + u"/mousepad argv.txt"_s;
        peer::argumentRecorder(bin + u"/mousepad"_s, editorArgv);
        peer::SearchPath path(bin);
        const QString file = env.csv(u"my data.csv"_s);
        QList<bool> outcomes;
        QPointer<QObject> chain = document_launch::openWithFirst(
            document_launch::csvOpeners(QString(), file), [&](bool opened) { outcomes << opened; }, 100);
        QTRY_COMPARE(outcomes, QList<bool>{true});
        QVERIFY(chain);
        QFile(going).open(QIODevice::WriteOnly);
        QTRY_VERIFY(chain.isNull()); // it goes once the viewer has ended
        QCOMPARE(outcomes, QList<bool>{true});
        QVERIFY(!QFile::exists(editorArgv));
        QCOMPARE(env.prompts.messages, QStringList());
    }

    // The workbook goes to the document starter only; when it fails, the
    // user is told, with the path.
    void aWorkbookNobodyOpensIsTold()
    {
        Env env;
        const QString bin = env.dir + u"/bin"_s;
        peer::writeScript(bin + u"/xdg-open"_s, u"exit 3\n"_s);
        peer::argumentRecorder(bin + u"/mousepad"_s, env.argv);
        peer::SearchPath path(bin);
        const QString book = env.dir + u"/集計 ブック.xlsx"_s;
        openWorkbook(env.app, book);
        QTRY_COMPARE(env.prompts.messages, QStringList{texts::nothingOpensFile() + u'\r' + book});
        QVERIFY(!QFile::exists(env.argv));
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
