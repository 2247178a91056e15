/*
 * Tests ConverterDialogModel, the dialog that gathers the workbook, sheet, row, column and
 * row-limit settings and runs an external converter on a CSV file. The tests cover loading the
 * settings into the fields, how the clear tick is enabled, and the order of the checks made on
 * confirm along with what each check stores. They also cover the converter's command line, the run
 * and the question about opening the workbook, failure messages, buttons that are ignored while
 * the converter runs, the workbook file picker, and closing without storing. Each test builds an
 * Env: a temporary folder whose name has blanks, a recording converter and document starter
 * written into it, scripted prompts, and a RecordingView. The view's yield and end hooks let a
 * test act while the converter runs and just before the model asks its question.
 */
#include "export/converter_dialog_model.h"

#include "core/app_state.h"
#include "export/converter_command.h"
#include "export/texts.h"
#include "support/peer_programs.h"
#include "support/scripted_prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <csignal>
#include <sys/types.h>

using namespace Qt::StringLiterals;

namespace {

// The window's side, as a test sees it.
class RecordingView : public ConversionView {
public:
    // Names of the view notifications in the order the model made them; tests expect exactly
    // "starting" then "ended" once per conversion.
    QStringList calls;
    // Incremented on every yield call, so a test can prove the model gave control back at least
    // once (or more than once) while the converter ran.
    int yields = 0;
    // Runs inside each yield, that is while the converter is running; tests use it to read the
    // label or press buttons at that moment.
    std::function<void()> duringWait;
    // Runs inside conversionEnded, after the converter finished and before the model asks its
    // question, so a test sees what is on screen at that point.
    std::function<void()> atEnd;

    void conversionStarting() override { calls << u"starting"_s; }
    void conversionEnded() override
    {
        calls << u"ended"_s;
        if (atEnd)
            atEnd();
    }
    void yield() override
    {
        ++yields;
        if (duringWait)
            duringWait();
    }
};

// One opening of the dialog: every path lies in a folder with blanks, the
// converter is a peer program written into it, and the document starter is
// found first on PATH.
struct Env {
    // Declared before every path member: members are initialised in declaration order, and dir
    // below calls temp.filePath.
    QTemporaryDir temp;
    // Every file the tests hand out lies in this folder, so a path split at a blank would show up
    // as a wrong or missing argument.
    QString dir = temp.filePath(u"dir with blanks"_s);
    QString converterArgv = dir + u"/converter argv.txt"_s;
    QString starterArgv = dir + u"/starter argv.txt"_s;
    // dir/bin comes ahead of the inherited PATH, so the recorder written there under the starter's
    // name is found before any system copy.
    peer::SearchPath path{dir + u"/bin:"_s + qEnvironmentVariable("PATH")};
    ScriptedPrompts prompts;
    // Built from prompts, which is declared just above and so already exists when AppState takes
    // it.
    AppState app{prompts};
    RecordingView view;

    Env()
    {
        peer::argumentRecorder(dir + u"/bin/xdg-open"_s, starterArgv);
        // By default the converter succeeds (exit code 0) and records its arguments in
        // converterArgv.
        useConverter(0);
        Settings &s = app.settings;
        s.csvFileName = dir + u"/my data.csv"_s;
        s.excelFileName = dir + u"/my book.xlsx"_s;
        s.sheet = u"Sheet 1"_s;
        s.columnPosition = 2;
        s.rowPosition = 3;
        // maxRecords 0 and clearToMax 0 are the baseline that stored() snapshots; a test that
        // stores nothing must find these same values afterwards.
        s.maxRecords = 0;
        s.clearToMax = 0;
    }
    void useConverter(int exitCode, const QString &errorLine = {})
    {
        // Replaces the converter with a recorder that exits with exitCode and, when errorLine is
        // given, prints it; its path becomes the configured converter.
        app.settings.converterPath = peer::argumentRecorder(dir + u"/sheet conv"_s, converterArgv, exitCode, errorLine);
    }
    void useConverterScript(const QString &body)
    {
        // Replaces the converter with an arbitrary shell body, for failure and timing cases that a
        // recorder cannot produce.
        app.settings.converterPath = peer::writeScript(dir + u"/sheet conv"_s, body);
    }
    ~Env()
    {
        // Kills every lingering waiting starter so that no sleep process outlives the test that
        // made it.
        for (const qint64 pid : starters())
            ::kill(pid_t(pid), SIGKILL);
    }
    // The recorder writes its argument file only when it runs, so the file's existence shows
    // whether the converter ran at all.
    bool converterRan() const { return QFile::exists(converterArgv); }
    // A document starter that runs until it is killed, under a name of its
    // own: a started one is still a child process of the test when the call
    // that started it returns (or a fork of the test not yet replaced by it).
    void useWaitingStarter()
    {
        // exec replaces the shell with sleep, whose command line then carries starterToken;
        // starters() finds the process by that token.
        peer::writeScript(dir + u"/bin/xdg-open"_s, u"exec /bin/sleep %1\n"_s.arg(starterToken));
    }
    bool starterRunning() const { return !starters().isEmpty(); }
    // The token is a valid sleep duration that is also unique per Env in this process: for pid
    // 123456 and serial 1 it is "600." plus 23456 * 1000 + 1, that is "600.23456001".
    QString starterToken = u"600.%1"_s.arg(QCoreApplication::applicationPid() % 100000 * 1000 + ++serial);
    static inline int serial = 0;

    // The children of this test that are the waiting starter, or may become it.
    QList<qint64> starters() const
    {
        QList<qint64> found;
        const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
        const QByteArray ownProgram = QFile::symLinkTarget(u"/proc/self/exe"_s).toUtf8();
        for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
            bool isPid = false;
            const qint64 pid = entry.toLongLong(&isPid);
            QFile stat(u"/proc/"_s + entry + u"/stat"_s);
            // Entries of /proc that are not numbers, or processes that ended before their stat
            // could be read, are skipped.
            if (!isPid || !stat.open(QIODevice::ReadOnly))
                continue;
            // pid (comm) state ppid ...: the name may hold blanks and parentheses.
            const QByteArray line = stat.readAll();
            // Skips past the last ")" and its following blank, so a name with blanks or
            // parentheses cannot shift fields: for "42 (a (b)) S 1000 …" the rest is "S 1000 …",
            // where fields[0] is the state and fields[1] is the parent pid.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            // Only direct children of this test process count.
            if (fields.size() < 2 || fields[1] != self)
                continue;
            QFile cmdline(u"/proc/"_s + entry + u"/cmdline"_s);
            // A child that already runs sleep with this Env's token.
            const bool waiting = cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(starterToken.toLatin1());
            // A child that still runs the test binary: forked but not yet replaced by the starter,
            // which would otherwise be missed in that gap.
            const bool forkOfTest = QFile::symLinkTarget(u"/proc/"_s + entry + u"/exe"_s).toUtf8() == ownProgram;
            if (waiting || forkOfTest)
                found << pid;
        }
        return found;
    }
};

// Snapshot of the settings the dialog may store, as strings in a fixed order (workbook, sheet,
// column, row, maximum, clear); startingChecksTheBoxes indexes it by that order.
QStringList stored(const Settings &s)
{
    return {s.excelFileName, s.sheet, QString::number(s.columnPosition), QString::number(s.rowPosition),
            QString::number(s.maxRecords), QString::number(s.clearToMax)};
}

} // namespace

class TestConverterDialogModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadingShowsTheSettings_data()
    {
        QTest::addColumn<qint16>("row");
        QTest::addColumn<qint16>("column");
        QTest::addColumn<qint32>("maximum");
        QTest::addColumn<qint16>("clear");
        QTest::addColumn<bool>("clearEnabled");
        // With maximum 0 the tick is disabled but still shows as ticked (clear is 1), and no
        // message shows on opening.
        QTest::newRow("zeros show as 0, the tick stays") << qint16(0) << qint16(0) << 0 << qint16(1) << false;
        QTest::newRow("a maximum enables the tick") << qint16(3) << qint16(2) << 100 << qint16(1) << true;
        // Column 255 and maximum 65536 load as they are; clear 0 leaves the box unticked although
        // a maximum enables it.
        QTest::newRow("unticked") << qint16(1) << qint16(255) << 65536 << qint16(0) << true;
    }
    void loadingShowsTheSettings()
    {
        QFETCH(qint16, row);
        QFETCH(qint16, column);
        QFETCH(qint32, maximum);
        QFETCH(qint16, clear);
        QFETCH(bool, clearEnabled);
        Env env;
        env.app.settings.rowPosition = row;
        env.app.settings.columnPosition = column;
        env.app.settings.maxRecords = maximum;
        env.app.settings.clearToMax = clear;
        ConverterDialogModel dialog(env.app, env.view, env.app.settings.csvFileName);
        QCOMPARE(dialog.txtCsvFile(), env.app.settings.csvFileName);
        QCOMPARE(dialog.txtExcelFile(), env.app.settings.excelFileName);
        QCOMPARE(dialog.txtSheet(), u"Sheet 1"_s);
        QCOMPARE(dialog.txtRow(), QString::number(row));
        QCOMPARE(dialog.txtCol(), QString::number(column));
        QCOMPARE(dialog.txtMax(), QString::number(maximum));
        QCOMPARE(dialog.chkClear(), clear == 1);
        QCOMPARE(dialog.chkClearEnabled(), clearEnabled);
        QCOMPARE(dialog.lblMsg(), QString());
    }

    void clearIsEnabledExactlyByANonZeroMaximum_data()
    {
        // The maximum text decides the enabled state on every edit; text that does not start with
        // a number counts as 0.
        QTest::addColumn<QString>("txtMax");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << u""_s << false;
        QTest::newRow("0") << u"0"_s << false;
        QTest::newRow("000") << u"000"_s << false;
        QTest::newRow("no number") << u"x1"_s << false;
        QTest::newRow("5") << u"5"_s << true;
        QTest::newRow("10") << u"10"_s << true;
        // Leading blanks are skipped before the number is read, so " 7" counts as 7.
        QTest::newRow("leading blank") << u" 7"_s << true;
    }
    void clearIsEnabledExactlyByANonZeroMaximum()
    {
        QFETCH(QString, txtMax);
        QFETCH(bool, enabled);
        Env env;
        // Starts ticked with a non-zero maximum, so each row can show that disabling the box does
        // not clear its tick.
        env.app.settings.maxRecords = 100;
        env.app.settings.clearToMax = 1;
        ConverterDialogModel dialog(env.app, env.view, env.app.settings.csvFileName);
        dialog.editRowLimit(txtMax);
        QCOMPARE(dialog.chkClearEnabled(), enabled);
        QVERIFY(dialog.chkClear()); // disabling leaves the tick alone
        // With the box enabled again (maximum 9), unticking takes effect.
        dialog.editRowLimit(u"9"_s);
        dialog.chooseClear(false);
        QVERIFY(!dialog.chkClear());
    }

    // Every check in its order, what it stores, and where the focus goes.
    void startingChecksTheBoxes_data()
    {
        QTest::addColumn<QString>("col");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Column, row and maximum as they should be stored; an empty list means the checks stopped
        // before anything but the workbook was stored.
        QTest::addColumn<QList<int>>("storedNumbers"); // column, row, maximum; empty: nothing stored
        const QList<int> none;
        // Column 255 passes and 256 fails; row 999 passes and 10000 fails; maximum 65536 passes
        // and 65537 fails.
        QTest::newRow("column 256") << u"256"_s << u"1"_s << u"0"_s << texts::columnTooLarge() << u"txtCol"_s << none;
        QTest::newRow("column 255") << u"255"_s << u"1"_s << u"0"_s << texts::conversionFinished() << u""_s << QList<int>{255, 1, 0};
        QTest::newRow("row 10000") << u"1"_s << u"10000"_s << u"0"_s << texts::rowTooLarge() << u"txtRow"_s << none;
        QTest::newRow("row 999") << u"1"_s << u"999"_s << u"0"_s << texts::conversionFinished() << u""_s << QList<int>{1, 999, 0};
        QTest::newRow("maximum 65537") << u"1"_s << u"1"_s << u"65537"_s << texts::maxRecordsTooLarge() << u"txtMax"_s << none;
        // Row plus maximum is checked as well: from row 1 a maximum of 65536 passes, from row 2
        // the same maximum fails.
        QTest::newRow("maximum 65536 from row 1")
            << u"1"_s << u"1"_s << u"65536"_s << texts::conversionFinished() << u""_s << QList<int>{1, 1, 65536};
        QTest::newRow("maximum 65536 from row 2")
            << u"1"_s << u"2"_s << u"65536"_s << texts::maxRecordsPlusRowTooLarge() << u"txtMax"_s << none;
        // With every value too large, only the column is reported, then only the row: the checks
        // run column, row, maximum, and stop at the first failure.
        QTest::newRow("column first") << u"256"_s << u"10000"_s << u"70000"_s << texts::columnTooLarge() << u"txtCol"_s << none;
        QTest::newRow("row before maximum") << u"1"_s << u"10000"_s << u"70000"_s << texts::rowTooLarge() << u"txtRow"_s << none;
        // A column below one is reported only after the numbers are stored, so the entered values
        // (even -3, or 0 from empty text) are kept for the next opening.
        QTest::newRow("column 0, values kept")
            << u"0"_s << u"4"_s << u"5"_s << texts::columnBelowOne() << u"txtCol"_s << QList<int>{0, 4, 5};
        // Empty column and maximum texts store as 0.
        QTest::newRow("column empty") << u""_s << u"4"_s << u""_s << texts::columnBelowOne() << u"txtCol"_s << QList<int>{0, 4, 0};
        QTest::newRow("negative column") << u"-3"_s << u"4"_s << u"5"_s << texts::columnBelowOne() << u"txtCol"_s << QList<int>{-3, 4, 5};
        QTest::newRow("row 0, values kept") << u"7"_s << u"0"_s << u"5"_s << texts::rowBelowOne() << u"txtRow"_s << QList<int>{7, 0, 5};
        // Each number is read from the start of its text up to the first non-digit: " 12abc" gives
        // 12, "3x" gives 3, "0 9" gives 0.
        QTest::newRow("numbers read from the start")
            << u" 12abc"_s << u"3x"_s << u"0 9"_s << texts::conversionFinished() << u""_s << QList<int>{12, 3, 0};
    }
    void startingChecksTheBoxes()
    {
        QFETCH(QString, col);
        QFETCH(QString, row);
        QFETCH(QString, max);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QList<int>, storedNumbers);
        Env env;
        const QStringList before = stored(env.app.settings);
        ConverterDialogModel dialog(env.app, env.view, env.app.settings.csvFileName);
        dialog.editWorkbook(env.dir + u"/other book.xlsx"_s);
        dialog.editSheet(u" 売上 表"_s);
        dialog.editColumn(col);
        dialog.editRow(row);
        dialog.editRowLimit(max);
        dialog.chooseClear(true);
        // Only rows whose expected message is the finished text reach the converter; for those,
        // the later question about opening the workbook is answered No.
        const bool runs = message == texts::conversionFinished();
        if (runs)
            env.prompts.answers << Answer::No;

        dialog.confirm();

        QCOMPARE(dialog.lblMsg(), message);
        QCOMPARE(dialog.focus(), focus);
        QCOMPARE(env.converterRan(), runs);
        QCOMPARE(dialog.isClosed(), runs);
        QStringList expected = before;
        // The workbook name is stored whatever the checks find, so it differs from the snapshot in
        // every row.
        expected[0] = env.dir + u"/other book.xlsx"_s; // stored before any check
        if (!storedNumbers.isEmpty()) {
            // The tick was set on every row, but clear is stored as 1 only when the stored maximum
            // is non-zero, since only then is the box enabled.
            const bool clear = storedNumbers[2] != 0; // ticked while enabled
            expected = QStringList{expected[0], u" 売上 表"_s, QString::number(storedNumbers[0]),
                                   QString::number(storedNumbers[1]), QString::number(storedNumbers[2]),
                                   clear ? u"1"_s : u"0"_s};
        }
        QCOMPARE(stored(env.app.settings), expected);

        // What was stored is what the next opening shows.
        ConverterDialogModel reopened(env.app, env.view, env.app.settings.csvFileName);
        QCOMPARE(reopened.txtExcelFile(), expected[0]);
        QCOMPARE(reopened.txtSheet(), expected[1]);
        QCOMPARE(reopened.txtCol(), expected[2]);
        QCOMPARE(reopened.txtRow(), expected[3]);
        QCOMPARE(reopened.txtMax(), expected[4]);
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("converter");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<qint32>("maximum");
        QTest::addColumn<qint16>("clear");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("arguments");
        // Every command ends with these two switches.
        const QStringList tail{u"-NoDisp"_s, u"-NoSave"_s};
        QTest::newRow("plain") << u"/opt/tv/sheetconv"_s << u"/d/a.csv"_s << u"/d/b.xlsx"_s << u"1"_s << 0 << qint16(0)
                               << u"/opt/tv/sheetconv /d/a.csv /d/b.xlsx -Sheet:1 -Row:3 -Col:2 -NoDisp -NoSave"_s
                               << QStringList{u"/d/a.csv"_s, u"/d/b.xlsx"_s, u"-Sheet:1"_s, u"-Row:3"_s, u"-Col:2"_s} + tail;
        // Only the CSV and workbook paths are quoted in the displayed text; the converter path and
        // the sheet are never quoted, and the sheet is trimmed of its outer blanks. The argument
        // list carries each value unquoted as a single argument.
        QTest::newRow("blanks: files quoted, converter and sheet never")
            << u"/opt/my tools/sheetconv"_s << u"/d d/a b.csv"_s << u"/d d/b c.xlsx"_s << u" 売上 表 "_s << 100 << qint16(1)
            << uR"(/opt/my tools/sheetconv "/d d/a b.csv" "/d d/b c.xlsx" -Sheet:売上 表 -Row:3 -Col:2 -Max:100 -Clear -NoDisp -NoSave)"_s
            << QStringList{u"/d d/a b.csv"_s, u"/d d/b c.xlsx"_s, u"-Sheet:売上 表"_s, u"-Row:3"_s, u"-Col:2"_s,
                           u"-Max:100"_s, u"-Clear"_s} + tail;
        // With a maximum of 0, neither -Max nor -Clear appears, even with clear set to 1.
        QTest::newRow("no maximum: no clear either")
            << u"/opt/tv/sheetconv"_s << u"/d/a.csv"_s << u"/d/b.xlsx"_s << u"Data"_s << 0 << qint16(1)
            << u"/opt/tv/sheetconv /d/a.csv /d/b.xlsx -Sheet:Data -Row:3 -Col:2 -NoDisp -NoSave"_s
            << QStringList{u"/d/a.csv"_s, u"/d/b.xlsx"_s, u"-Sheet:Data"_s, u"-Row:3"_s, u"-Col:2"_s} + tail;
        QTest::newRow("maximum without clear")
            << u"/opt/tv/sheetconv"_s << u"/d/a.csv"_s << u"/d/b.xlsx"_s << u"2"_s << 500 << qint16(0)
            << u"/opt/tv/sheetconv /d/a.csv /d/b.xlsx -Sheet:2 -Row:3 -Col:2 -Max:500 -NoDisp -NoSave"_s
            << QStringList{u"/d/a.csv"_s, u"/d/b.xlsx"_s, u"-Sheet:2"_s, u"-Row:3"_s, u"-Col:2"_s, u"-Max:500"_s} + tail;
        // An empty workbook leaves two blanks in the text and an empty argument in the list, so
        // the arguments keep their positions.
        QTest::newRow("empty workbook") << u"/opt/tv/sheetconv"_s << u"/d/a.csv"_s << u""_s << u"1"_s << 0 << qint16(0)
                                        << u"/opt/tv/sheetconv /d/a.csv  -Sheet:1 -Row:3 -Col:2 -NoDisp -NoSave"_s
                                        << QStringList{u"/d/a.csv"_s, u""_s, u"-Sheet:1"_s, u"-Row:3"_s, u"-Col:2"_s} + tail;
    }
    void commandLine()
    {
        QFETCH(QString, converter);
        QFETCH(QString, csv);
        QFETCH(QString, workbook);
        QFETCH(QString, sheet);
        QFETCH(qint32, maximum);
        QFETCH(qint16, clear);
        QFETCH(QString, text);
        QFETCH(QStringList, arguments);
        Settings s;
        s.converterPath = converter;
        s.csvFileName = csv;
        s.excelFileName = workbook;
        s.sheet = sheet;
        s.rowPosition = 3;
        s.columnPosition = 2;
        s.maxRecords = maximum;
        s.clearToMax = clear;
        // The CSV name is passed apart from the settings; the result holds both the display text
        // and the program with its argument list.
        const ConverterCommand command = converterCommand(s, s.csvFileName);
        QCOMPARE(command.text, text);
        QCOMPARE(command.program, converter);
        QCOMPARE(command.arguments, arguments);
    }

    // The converter gets every path as one argument; on "Yes" the workbook
    // goes to the document starter, likewise as one argument.
    void conversionThenOpeningTheWorkbook()
    {
        Env env;
        env.app.settings.maxRecords = 20;
        env.app.settings.clearToMax = 1;
        ConverterDialogModel dialog(env.app, env.view, env.app.settings.csvFileName);
        // While the converter runs, the label says the conversion is starting and the model
        // reports that the converter is running.
        env.view.duringWait = [&] {
            QCOMPARE(dialog.lblMsg(), texts::conversionStarting());
            QVERIFY(dialog.converterRunning());
        };
        // The finished text must already be set when the view is told the conversion ended, before
        // the question is asked.
        env.view.atEnd = [&] { QCOMPARE(dialog.lblMsg(), texts::conversionFinished()); }; // on screen before the question
        // Yes makes the model hand the workbook to the document starter.
        env.prompts.answers << Answer::Yes;

        dialog.confirm();

        const ConverterCommand expected = converterCommand(env.app.settings, env.app.settings.csvFileName);
        // Each path with blanks arrives as one argument, and the maximum of 20 with clear set adds
        // -Max:20 and -Clear.
        QCOMPARE(peer::recordedArguments(env.converterArgv),
                 (QStringList{env.dir + u"/my data.csv"_s, env.dir + u"/my book.xlsx"_s, u"-Sheet:Sheet 1"_s,
                              u"-Row:3"_s, u"-Col:2"_s, u"-Max:20"_s, u"-Clear"_s, u"-NoDisp"_s, u"-NoSave"_s}));
        QCOMPARE(dialog.commandLine(), expected.text);
        // The displayed command line shows the CSV path inside double quotes.
        QVERIFY(dialog.commandLine().contains(u'"' + env.dir + u"/my data.csv\""_s));
        QCOMPARE(env.view.calls, (QStringList{u"starting"_s, u"ended"_s}));
        QVERIFY(env.view.yields >= 1);
        QCOMPARE(dialog.lblMsg(), texts::conversionFinished());
        QCOMPARE(env.prompts.messages, QStringList{texts::conversionFinishedOpenWorkbook()});
        QVERIFY(dialog.isClosed());
        // Retried until the starter's file appears, since the started program may record its
        // arguments only after confirm has returned.
        QTRY_COMPARE(peer::recordedArguments(env.starterArgv), QStringList{env.dir + u"/my book.xlsx"_s});
    }

    void answeringNoStartsNothing()
    {
        Env env;
        ConverterDialogModel dialog(env.app, env.view, env.app.settings.csvFileName);
        // A starter that keeps running, so a start that should not happen would still be visible
        // as a child process when the assertions run.
        env.useWaitingStarter();
        env.prompts.answers << Answer::No;
        dialog.confirm();
        QVERIFY(dialog.isClosed());
        QCOMPARE(env.prompts.messages, QStringList{texts::conversionFinishedOpenWorkbook()});
        // No child carries the token and no fork of the test is left, so nothing was started.
        QVERIFY(!env.starterRunning());
    }

    // A failed conversion is never reported as finished: the converter's own
    // message shows, nothing is asked, and the dialog stays for a correction.
    void failedConversion_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("detail");
        // A single line the converter printed to stderr is shown after the failure text.
        QTest::newRow("its message") << u"printf '%s\\n' 'ブックを開けません: book.xlsx' >&2; exit 1"_s
                                     << u"ブックを開けません: book.xlsx"_s;
        // Only the last non-empty stderr line is shown: the "warning" line and the trailing empty
        // line are dropped.
        QTest::newRow("its last line") << u"printf 'warning\\nシートがありません\\n\\n' >&2; exit 2"_s
                                       << u"シートがありません"_s;
        // With no output, the exit code fills the exit-code text.
        QTest::newRow("silent") << u"exit 3"_s << texts::converterExitCode().arg(3);
        // A converter that kills itself is reported with the crash text instead of an exit code.
        QTest::newRow("killed") << u"kill -KILL $$"_s << texts::converterCrashed();
        // An empty script marks the case where the converter path names no program; the test fills
        // the placeholder with that path.
        QTest::newRow("not startable") << u""_s << texts::converterNotStarted().arg(u"%1"_s);
    }
    void failedConversion()
    {
        QFETCH(QString, script);
        QFETCH(QString, detail);
        Env env;
        if (script.isEmpty()) {
            env.app.settings.converterPath = env.dir + u"/no such converter"_s;
            detail = detail.arg(env.app.settings.converterPath);
        } else {
            // Scripts get a final newline so their last command line is complete.
            env.useConverterScript(script + u'\n');
        }
        env.useWaitingStarter();
        ConverterDialogModel dialog(env.app, env.view, env.app.settings.csvFileName);
        // The row is changed before confirm to show, at the end, that the settings are stored even
        // though the conversion fails.
        dialog.editRow(u"5"_s);
        // The failure text must already be on screen when the view is told the conversion ended.
        env.view.atEnd = [&] { QCOMPARE(dialog.lblMsg(), texts::conversionFailed() + detail); };

        dialog.confirm();

        QCOMPARE(dialog.lblMsg(), texts::conversionFailed() + detail);
        // No prompt at all: neither the finished question nor any other message.
        QCOMPARE(env.prompts.messages, QStringList());
        QVERIFY(!dialog.isClosed());
        QVERIFY(!dialog.converterRunning());
        QCOMPARE(env.view.calls, (QStringList{u"starting"_s, u"ended"_s}));
        QCOMPARE(env.app.settings.rowPosition, qint16(5));
        QVERIFY(!env.starterRunning());
    }

    void buttonsDoNothingWhileTheConverterRuns()
    {
        Env env;
        // A converter that runs for 0.3 seconds, long enough for several yields.
        env.useConverterScript(u"/bin/sleep 0.3\n"_s);
        ConverterDialogModel dialog(env.app, env.view, env.app.settings.csvFileName);
        env.view.duringWait = [&] {
            dialog.confirm();
            // Each button is pressed inside a yield, while the converter runs; chooseWorkbook
            // would consume a file answer that is not queued.
            dialog.chooseWorkbook(); // no file answer queued: a call would fail the test
            dialog.close();
            QVERIFY(!dialog.isClosed());
        };
        env.prompts.answers << Answer::No;
        dialog.confirm();
        // More than one yield shows the buttons were pressed repeatedly during the run and every
        // press was ignored.
        QVERIFY(env.view.yields > 1);
        QCOMPARE(env.view.calls, (QStringList{u"starting"_s, u"ended"_s}));
        QVERIFY(dialog.isClosed());
    }

    void workbookDialog()
    {
        Env env;
        ConverterDialogModel dialog(env.app, env.view, env.app.settings.csvFileName);
        // Column 300 fails its check, leaving a message and focus that choosing a workbook must
        // clear.
        dialog.editColumn(u"300"_s);
        dialog.confirm();
        QCOMPARE(dialog.lblMsg(), texts::columnTooLarge());

        // The first file request returns a chosen path, and the second returns empty text, which
        // counts as cancel.
        env.prompts.files << env.dir + u"/chosen book.xlsx"_s << u""_s;
        dialog.chooseWorkbook();
        QCOMPARE(dialog.lblMsg(), QString());
        QCOMPARE(dialog.focus(), QString());
        QCOMPARE(dialog.txtExcelFile(), env.dir + u"/chosen book.xlsx"_s);
        dialog.chooseWorkbook(); // cancelled: the box keeps its text
        QCOMPARE(dialog.txtExcelFile(), env.dir + u"/chosen book.xlsx"_s);

        QCOMPARE(env.prompts.fileRequests.size(), 2);
        const FileDialogRequest &request = env.prompts.fileRequests[0];
        // The picker's title is a fixed full-width text.
        QCOMPARE(request.title, u"Ｅｘｃｅｌ\u3000Ｆｉｌｅの指定"_s);
        // The picker opens at the workbook path currently in the box.
        QCOMPARE(request.initialPath, env.dir + u"/my book.xlsx"_s);
        const QList<QPair<QString, QString>> filters{{u"Excel file(*.xlsx)"_s, u"*.xlsx *.xlsm"_s},
                                                     {u"All File(*.*)"_s, u"*.*"_s}};
        QCOMPARE(request.filters, filters);
        // The second picker opens at the path chosen by the first.
        QCOMPARE(env.prompts.fileRequests[1].initialPath, env.dir + u"/chosen book.xlsx"_s);
        // Choosing a workbook only fills the box; settings change only on confirm.
        QCOMPARE(env.app.settings.excelFileName, env.dir + u"/my book.xlsx"_s); // not stored by the dialog
    }

    void closingDropsWhatWasTyped()
    {
        Env env;
        const QStringList before = stored(env.app.settings);
        ConverterDialogModel dialog(env.app, env.view, env.app.settings.csvFileName);
        dialog.editWorkbook(u"/elsewhere.xlsx"_s);
        dialog.editSheet(u"x"_s);
        dialog.editColumn(u"9"_s);
        dialog.editRowLimit(u"9"_s);
        dialog.chooseClear(true);
        dialog.close();
        QVERIFY(dialog.isClosed());
        // close stores nothing the user typed and never runs the converter.
        QCOMPARE(stored(env.app.settings), before);
        QVERIFY(!env.converterRan());
    }

#ifdef TORVEL_SHEETCONV
    // Runs only when the build defines the path of a real converter.
    void realConverter()
    {
        Env env;
        env.app.settings.converterPath = QStringLiteral(TORVEL_SHEETCONV);
        QFile csv(env.app.settings.csvFileName);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("\x83\x52\x81\x5b\x83\x68,\x96\xbc\x91\x4f\r\n1,abc\r\n2,def\r\n"); // コード,名前 in CP932
        csv.close();
        ConverterDialogModel dialog(env.app, env.view, env.app.settings.csvFileName);
        dialog.editRowLimit(u"10"_s);
        dialog.chooseClear(true);
        env.prompts.answers << Answer::No;
        dialog.confirm();
        QCOMPARE(dialog.lblMsg(), texts::conversionFinished());
        QFile book(env.app.settings.excelFileName);
        QVERIFY(book.open(QIODevice::ReadOnly));
        // A written workbook starts with "PK", the ZIP signature.
        QCOMPARE(book.read(2), QByteArray("PK"));
    }

    void realConverterFailing()
    {
        Env env;
        env.app.settings.converterPath = QStringLiteral(TORVEL_SHEETCONV);
        env.app.settings.csvFileName = env.dir + u"/missing data.csv"_s;
        ConverterDialogModel dialog(env.app, env.view, env.app.settings.csvFileName);
        dialog.confirm();
        QVERIFY2(dialog.lblMsg().startsWith(texts::conversionFailed()), qPrintable(dialog.lblMsg()));
        // The detail after the failure text must be the converter's own message, not the exit-code
        // text, whose first six characters are compared here.
        const QString detail = dialog.lblMsg().mid(texts::conversionFailed().size());
        QVERIFY(!detail.isEmpty());
        QVERIFY(!detail.startsWith(texts::converterExitCode().left(6)));
        QCOMPARE(env.prompts.messages, QStringList());
        // A failed run leaves no workbook behind.
        QVERIFY(!QFile::exists(env.app.settings.excelFileName));
    }
#endif
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestConverterDialogModel)
#include "test_converter_dialog_model.moc"
