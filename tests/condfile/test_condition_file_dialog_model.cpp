/*
 * Tests ConditionFileDialogModel, the state behind a window that lists condition files in a work
 * folder and loads, saves, copies or deletes them, with no window shown. Each test builds an Env
 * holding a temporary work folder, a ScriptedPrompts queue and an AppState that asks through it.
 * It writes condition files with WriteConditionFile or raw bytes, constructs the model and calls
 * pickFile, enterFileName, openFolder, confirm, close, deleteFile, copyFile or makeFolder.
 * Answers, logins and file choices are queued on the prompts before the call that asks, and the
 * questions recorded are compared afterwards. Load tests that connect need ODBC backends named in
 * the environment and skip without them.
 */
#include "condfile/condition_file_dialog_model.h"
#include "core/session_connect.h"

#include "common/codec.h"
#include "common/connection_string.h"
#include "condfile/condition_file.h"
#include "core/app_state.h"
#include "support/backends.h"
#include "support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Purpose = ConditionFileDialogModel::Purpose;
using Outcome = ConditionFileDialogModel::Outcome;

namespace {

// The message deleteFile and copyFile leave in lblMsg when no non-empty file is chosen.
const QString kSpecifyFile = u"ファイルを指定してください"_s;

// One opening of the window over a fresh work folder.
struct Env {
    // Removed when the Env goes, together with every file a test wrote into it.
    QTemporaryDir dir;
    // Answers, logins and file choices are taken from its queues; messages and fileRequests record
    // what was asked.
    ScriptedPrompts prompts;
    // Declared after prompts, so prompts is already built when app takes it.
    AppState app{prompts};

    // The model is constructed with this purpose.
    Purpose purpose;

    // mode 1 loads, 2 saves.
    explicit Env(qint16 mode) : purpose(mode == 1 ? Purpose::Load : Purpose::Save)
    {
        // The work folder carries a trailing slash; the model's dirDir shows it without one.
        app.settings.workFolder = dir.path() + u'/';
    }
    QString path(const QString &name) const { return dir.filePath(name); }
};

// A failed QVERIFY returns from this helper only, and the test is still marked as failed.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The CSV name is fixed to /data/loaded.csv, so a load shows up in settings.csvFileName.
void writeCondition(const QString &path, const QString &comment, const QString &connectionString = {},
                    const QString &tableName = {})
{
    QueryDesign design;
    design.comment = comment;
    design.tableName = tableName;
    Settings settings;
    settings.connectionString = connectionString;
    settings.csvFileName = u"/data/loaded.csv"_s;
    QCOMPARE(WriteConditionFile(path, design, settings), qint16(0));
}

// The read result is ignored; a file that does not read gives the empty comment of a fresh design.
QString commentIn(const QString &path)
{
    QueryDesign design;
    Settings settings;
    ReadConditionFile(path, design, settings);
    return design.comment;
}

// The position in model.listed by full file name, or -1 when absent, which pickFile takes as
// clearing the choice.
int indexOf(const ConditionFileDialogModel &model, const QString &name)
{
    for (int i = 0; i < model.listed.size(); ++i) {
        if (model.listed[i].name == name)
            return i;
    }
    return -1;
}

// The connection works when a statement can be allocated on it.
bool isConnected(AppState &app)
{
    return app.odbc.openCursor().ok();
}

} // namespace

class TestConditionFileWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Mode 1 opens for loading with the name and comment boxes disabled; mode 2 opens for saving
    // with both enabled.
    void opensInTheOpenersMode_data()
    {
        QTest::addColumn<qint16>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("goCaption");
        QTest::addColumn<bool>("boxesEnabled");
        QTest::newRow("load") << qint16(1) << u"条件ファイル読み込み"_s << u"読み込み"_s << false;
        QTest::newRow("save") << qint16(2) << u"条件ファイル保存"_s << u"保 存"_s << true;
    }
    void opensInTheOpenersMode()
    {
        QFETCH(qint16, mode);
        QFETCH(QString, caption);
        QFETCH(QString, goCaption);
        QFETCH(bool, boxesEnabled);
        Env env(mode);
        ConditionFileDialogModel model(env.app, env.purpose);
        QCOMPARE(model.caption, caption);
        QCOMPARE(model.cmdGoCaption, goCaption);
        QCOMPARE(model.txtFileEnabled, boxesEnabled);
        QCOMPARE(model.txtDetailEnabled, boxesEnabled);
        // dirDir is the work folder without its slash, and the drive list starts with "/".
        QCOMPARE(model.dirDir, env.dir.path());
        QCOMPARE(model.drvDrive.value(0), u"/"_s);
        QVERIFY(model.drvDriveIndex >= 0);
        // Opening the window leaves the work folder as it was.
        QCOMPARE(env.app.settings.workFolder, env.dir.path() + u'/');
    }

    void vanishedWorkFolderOpensAboveIt()
    {
        // Two levels are missing. The model opens the nearest folder that exists, writes it back
        // as the work folder and lists the file there.
        Env env(1);
        env.app.settings.workFolder = env.path(u"gone/deeper/"_s);
        writeCondition(env.path(u"a.tvd"_s), u"ここ"_s);
        ConditionFileDialogModel model(env.app, env.purpose);
        QCOMPARE(model.dirDir, env.dir.path());
        QCOMPARE(env.app.settings.workFolder, env.dir.path() + u'/');
        QCOMPARE(model.listed.size(), 1);
    }

    // Listed: .tvd files of any case that are not empty, junk.tvd included although it has no
    // marker. Left out: note.txt, the empty file and the folder named folder.tvd.
    void listsConditionFilesWithComments()
    {
        Env env(1);
        writeCondition(env.path(u"b.tvd"_s), u"月次売上"_s);
        writeCondition(env.path(u"A.TVD"_s), QString());
        writeCondition(env.path(u"abcdefghijklmnopq.tvd"_s), u"長い名前"_s);
        writeCondition(env.path(u"note.txt"_s), u"拡張子違い"_s);
        writeBytes(env.path(u"junk.tvd"_s), "no condition file\r\n");
        writeBytes(env.path(u"empty.tvd"_s), QByteArray());
        QVERIFY(QDir(env.dir.path()).mkdir(u"folder.tvd"_s));

        ConditionFileDialogModel model(env.app, env.purpose);
        // Entries are the name cut or padded to 16 characters, two blanks, then the comment.
        // "A.TVD" has 5 characters, so 11 blanks pad it and 2 separate it; the 21-character name
        // is cut to "abcdefghijklmnop".
        const QStringList expected = {
            u"A.TVD"_s + QString(11 + 2, u' '),
            u"abcdefghijklmnop  長い名前"_s,
            u"b.tvd"_s + QString(11 + 2, u' ') + u"月次売上"_s,
            u"junk.tvd"_s + QString(8 + 2, u' '),
        };
        QCOMPARE(model.lstDetail, expected);
        // listed keeps the full name behind the shortened entry.
        QCOMPARE(model.listed.value(1).name, u"abcdefghijklmnopq.tvd"_s);
    }

    // The listed comment is the first field of the line after the comment section, read like a CSV
    // field. It is cut at a comma and unquoted. Leading ASCII blanks are skipped, while an
    // ideographic space is kept.
    void commentIsTheFieldAfterItsSection_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("comment");
        const QByteArray start = "[TORVEL FOR ODBC START]\r\n" + codec::toCp932(u"[コメント]"_s) + "\r\n";
        QTest::newRow("plain") << start + codec::toCp932(u"月次売上"_s) + "\r\n" << u"月次売上"_s;
        QTest::newRow("cut at a comma") << start + "first,second\r\n" << u"first"_s;
        QTest::newRow("quoted with a comma") << start + "\"first,second\"\r\n" << u"first,second"_s;
        QTest::newRow("leading blanks skipped") << start + "   x\r\n" << u"x"_s;
        QTest::newRow("ideographic space kept") << start + codec::toCp932(u"　全角"_s) + "\r\n" << u"　全角"_s;
        // An empty line, a file that ends after the section, or no comment section at all each
        // give an empty comment.
        QTest::newRow("empty line") << start + "\r\n[TORVEL FOR ODBC END]\r\n" << QString();
        QTest::newRow("file ends after the section") << start << QString();
        QTest::newRow("no comment section") << QByteArray("[TORVEL FOR ODBC START]\r\nx\r\n") << QString();
        // Lines ended by LF alone are read here.
        QTest::newRow("line feeds only") << codec::toCp932(u"[TORVEL FOR ODBC START]\n[コメント]\nabc\n"_s) << u"abc"_s;
        const QByteArray utf8Start = codec::kUtf8Bom.toByteArray() + u"[TORVEL FOR ODBC START]\r\n[コメント]\r\n"_s.toUtf8();
        QTest::newRow("UTF-8 behind a byte order mark") << utf8Start + u"café 한글 \U0001F600\r\n"_s.toUtf8()
                                                        << u"café 한글 \U0001F600"_s;
        // Each broken UTF-8 byte shows as U+FFFD.
        QTest::newRow("broken UTF-8 behind a byte order mark") << utf8Start + "a\xFF" "b\r\n" << u"a\uFFFDb"_s;
        // Two of the three mark bytes do not switch to UTF-8, and the comment still reads from the
        // CP932 bytes.
        QTest::newRow("byte order mark cut short") << "\xEF\xBB" + start + codec::toCp932(u"月次"_s) + "\r\n" << u"月次"_s;
    }
    // Picking the file copies the same comment into txtDetail, so the list entry and the box must
    // agree.
    void commentIsTheFieldAfterItsSection()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, comment);
        Env env(2);
        writeBytes(env.path(u"c.tvd"_s), bytes);
        ConditionFileDialogModel model(env.app, env.purpose);
        QCOMPARE(model.lstDetail, QStringList{u"c.tvd"_s + QString(11 + 2, u' ') + comment});
        model.pickFile(0);
        QCOMPARE(model.txtDetail, comment);
    }

    void clickAndEnterChooseTheFile()
    {
        Env env(2);
        QVERIFY(QDir(env.dir.path()).mkdir(u"sub"_s));
        const QString sub = env.path(u"sub"_s);
        // The comment " 一行, 二つ目" shows as "一行": the leading blank is skipped and the comma ends
        // the field.
        writeCondition(sub + u"/abcdefghijklmnopq.tvd"_s, u" 一行, 二つ目"_s);
        ConditionFileDialogModel model(env.app, env.purpose);
        // Opening a folder makes it the work folder, with a trailing slash.
        QVERIFY(model.openFolder(sub));
        QCOMPARE(env.app.settings.workFolder, sub + u'/');

        // The whole name, although the entry shows only 16 characters of it.
        model.pickFile(0);
        // lblFile holds the full path and txtFile the full name.
        QCOMPARE(model.lblFile, sub + u"/abcdefghijklmnopq.tvd"_s);
        QCOMPARE(model.txtFile, u"abcdefghijklmnopq.tvd"_s);
        QCOMPARE(model.txtDetail, u"一行"_s);

        // A typed name is trimmed at both ends before it is joined to the folder.
        model.txtFile = u"  typed.tvd "_s;
        model.enterFileName();
        QCOMPARE(model.lblFile, sub + u"/typed.tvd"_s);

        // Index -1 clears the chosen file.
        model.pickFile(-1);
        QCOMPARE(model.lblFile, QString());
        // A missing folder is refused, and the view stays where it was.
        QVERIFY(!model.openFolder(env.path(u"missing"_s)));
        QCOMPARE(model.dirDir, sub);

        // Another drive opens at its root.
        model.chooseDrive(0);
        // The root already ends in a slash, so the work folder becomes "/" without another one.
        QCOMPARE(model.dirDir, u"/"_s);
        QCOMPARE(env.app.settings.workFolder, u"/"_s);
    }

    // One row for each backend addBackendRows finds configured.
    void loadReplacesDesignAndReconnects_data() { addBackendRows(); }
    void loadReplacesDesignAndReconnects()
    {
        QFETCH(Backend, backend);
        Env env(1);
        // Connects to the backend first, then saves its connection string in the file and switches
        // settings to a different string. A successful load must therefore bring the file's string
        // back and reconnect.
        Odbc_Open(env.app.odbc, env.app.prompts);
        env.app.settings.connectionString = backend.connectionString;
        QCOMPARE(Odbc_Connect(env.app.odbc, env.app.prompts, env.app.settings.connectionString), qint16(0));
        writeCondition(env.path(u"saved.tvd"_s), u"保存済み"_s, backend.connectionString, u"T_LOADED"_s);
        env.app.settings.connectionString = u"DSN=Elsewhere;"_s;

        ConditionFileDialogModel model(env.app, env.purpose);
        model.pickFile(indexOf(model, u"saved.tvd"_s));
        // The file holds no password: the driver's refusal brings up the login.
        if (!backend.password.isEmpty())
            env.prompts.logins.enqueue(Login{backend.user, backend.password});
        // In load mode confirm reads the chosen file, applies it and connects.
        model.confirm();

        // On failure the test message shows lblMsg and any prompt texts.
        QVERIFY2(model.closed, qPrintable(model.lblMsg + env.prompts.messages.join(u'|')));
        QCOMPARE(model.outcome(), Outcome::Loaded);
        QVERIFY(model.loaded());
        QCOMPARE(model.loaded()->design.tableName, u"T_LOADED"_s);
        // /data/loaded.csv passes the CSV-name check.
        QVERIFY(!model.loaded()->csvNameRefused);
        QCOMPARE(env.app.design.tableName, u"T_LOADED"_s);
        QCOMPARE(env.app.settings.csvFileName, u"/data/loaded.csv"_s);
        // Only the DSN entry is compared, not the whole string.
        QCOMPARE(connection_string::value(env.app.settings.connectionString, u"DSN"_s), std::optional(backend.dsn));
        // No question or message was recorded during the load.
        QVERIFY(env.prompts.messages.isEmpty());
        QVERIFY(isConnected(env.app));
    }

    // All three refusals keep the window open and leave the design untouched.
    void loadRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("choose");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing chosen") << QByteArray("[TORVEL FOR ODBC START]\r\n") << false << false << u"ファイルを選択してください"_s;
        // A blank behind the marker makes the file no condition file.
        QTest::newRow("no condition file") << QByteArray("[TORVEL FOR ODBC START] \r\n") << true << false << u"Torvel for ODBC用ファイルではありません"_s;
        QTest::newRow("unreadable") << QByteArray("[TORVEL FOR ODBC START]\r\n") << true << true << u"条件ファイル読み込みに失敗しました"_s;
    }
    void loadRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, choose);
        QFETCH(bool, unreadable);
        QFETCH(QString, message);
        Env env(1);
        const QString path = env.path(u"x.tvd"_s);
        writeBytes(path, bytes);
        env.app.design.tableName = u"BEFORE"_s;
        ConditionFileDialogModel model(env.app, env.purpose);
        if (choose)
            model.pickFile(0);
        if (unreadable) {
            // Clearing every permission bit makes the file unreadable, unless this user can read
            // any file; then the row is skipped.
            QFile::setPermissions(path, QFileDevice::Permissions());
            QFile probe(path);
            if (probe.open(QIODevice::ReadOnly))
                QSKIP("this user reads every file");
        }
        // confirm then reports in lblMsg only, with no message box, outcome Open and nothing
        // loaded.
        model.confirm();
        QCOMPARE(model.lblMsg, message);
        QVERIFY(!model.closed);
        QCOMPARE(model.outcome(), Outcome::Open);
        QVERIFY(!model.loaded());
        QCOMPARE(env.app.design.tableName, u"BEFORE"_s);
        QVERIFY(env.prompts.messages.isEmpty());
    }

    // A shared file whose connection string would make the driver write a
    // file of the file's choosing, or lead the data source to another file
    // than its entry: nothing of the file takes effect and nothing connects
    // unless the user agrees.
    void unsafeConnectionAsksFirst_data()
    {
        QTest::addColumn<QString>("connection"); // %db the test database, %copy a copy of it, %trace a file
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("agree");
        // The question names the attribute that made it ask: Tracefile in one row, Database in the
        // other.
        const QString tracefile = u"条件ファイルの接続文字列に、プログラムの読み込み・接続時のＳＱＬ実行・ファイルの読み書きをする属性があります: Tracefile"_s;
        const QString elsewhere = u"条件ファイルの接続文字列が、データソース TorvelTestSQLite の登録と違う接続先・接続方法を指定しています: Database"_s;
        for (const bool agree : {false, true}) {
            const char *answer = agree ? "agreed" : "refused";
            QTest::addRow("trace file, %s", answer) << u"DRIVER=TorvelSQLite3;Database=%db;Tracefile=%trace;"_s << tracefile << agree;
            QTest::addRow("other file than the entry's, %s", answer) << u"DSN=TorvelTestSQLite;Database=%copy;"_s << elsewhere << agree;
        }
    }
    // Needs the test SQLite database path and a working connection string from the environment.
    void unsafeConnectionAsksFirst()
    {
        QFETCH(QString, connection);
        QFETCH(QString, refusal);
        QFETCH(bool, agree);
        const QString database = qEnvironmentVariable("TORVEL_TEST_SQLITE_DB");
        const QString sqlite = qEnvironmentVariable("TORVEL_TEST_SQLITE_CONN");
        if (database.isEmpty() || sqlite.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        Env env(1);
        Odbc_Open(env.app.odbc, env.app.prompts);
        env.app.settings.connectionString = sqlite;
        QCOMPARE(Odbc_Connect(env.app.odbc, env.app.prompts, env.app.settings.connectionString), qint16(0));
        // The connection string as the connect left it, compared in the refused case.
        const QString connected = env.app.settings.connectionString;
        env.app.design.tableName = u"MINE"_s;
        const QString trace = env.path(u"trace.log"_s);
        // The copy gives a Database different from the one the DSN entry names.
        const QString copy = env.path(u"copy.db"_s);
        QVERIFY(QFile::copy(database, copy));
        connection.replace(u"%db"_s, database).replace(u"%copy"_s, copy).replace(u"%trace"_s, trace);
        writeCondition(env.path(u"shared.tvd"_s), u"共有"_s, connection, u"T_LOADED"_s);

        ConditionFileDialogModel model(env.app, env.purpose);
        model.pickFile(indexOf(model, u"shared.tvd"_s));
        // The answer must be queued before confirm, which asks once.
        env.prompts.answers.enqueue(agree ? Answer::Yes : Answer::No);
        model.confirm();

        // The question is the refusal text, a CR, and the request to connect with this string.
        QCOMPARE(env.prompts.messages, QStringList{refusal + u"\rこの接続文字列で接続しますか？"_s});
        QCOMPARE(model.closed, agree);
        // The trace file appears only when the user agrees, so nothing connects with the file's
        // string before the answer.
        if (connection.contains(u"Tracefile"_s))
            QCOMPARE(QFile::exists(trace), agree);
        // A connection is open in both cases, because refusing keeps the old one.
        QVERIFY(isConnected(env.app));
        if (agree) {
            QCOMPARE(env.app.design.tableName, u"T_LOADED"_s);
            // Agreeing takes the file's string, including its Database copy.
            QCOMPARE(env.app.settings.connectionString.contains(copy), connection.contains(copy));
        } else {
            // Refusing shows the reason in lblMsg and leaves the design and connection string as
            // before.
            QCOMPARE(model.lblMsg, refusal);
            QCOMPARE(env.app.design.tableName, u"MINE"_s);
            QCOMPARE(env.app.settings.connectionString, connected);
        }
    }

    // The connect fails after the file's values are applied; close then puts back what was there
    // before the window opened.
    void failedConnectKeepsWindowAndCloseRestores()
    {
        const QString sqlite = qEnvironmentVariable("TORVEL_TEST_SQLITE_CONN");
        if (sqlite.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        Env env(1);
        Odbc_Open(env.app.odbc, env.app.prompts);
        env.app.settings.connectionString = sqlite;
        env.app.settings.csvFileName = u"/data/mine.csv"_s;
        QCOMPARE(Odbc_Connect(env.app.odbc, env.app.prompts, env.app.settings.connectionString), qint16(0));
        // The settings as they were, to compare after close.
        const Settings before = env.app.settings;
        env.app.design.tableName = u"MINE"_s;
        writeCondition(env.path(u"bad.tvd"_s), u"つながらない"_s, u"DSN=TorvelNoSuchSource;"_s, u"T_LOADED"_s);

        ConditionFileDialogModel model(env.app, env.purpose);
        model.pickFile(0);
        model.confirm();
        // A failed connect shows one ODBC error box and a message and keeps the window open. By
        // then the file's CSV name has already been taken.
        QCOMPARE(model.lblMsg, u"ＤＢ接続に失敗しました"_s);
        QCOMPARE(env.prompts.messages.size(), 1);
        QVERIFY(env.prompts.messages[0].startsWith(u"errorODBCエラー:"_s));
        QVERIFY(!model.closed);
        QCOMPARE(env.app.settings.csvFileName, u"/data/loaded.csv"_s);

        // close restores the design, the CSV name and the connection string and keeps the work
        // folder. It asks nothing more, and the old connection still works.
        model.close();
        QVERIFY(model.closed);
        QCOMPARE(model.outcome(), Outcome::Closed);
        QVERIFY(!model.loaded());
        QCOMPARE(env.app.design.tableName, u"MINE"_s);
        QCOMPARE(env.app.settings.csvFileName, before.csvFileName);
        QCOMPARE(env.app.settings.connectionString, before.connectionString);
        QCOMPARE(env.app.settings.workFolder, env.dir.path() + u'/');
        QCOMPARE(env.prompts.messages.size(), 1);
        QVERIFY(isConnected(env.app));
    }

    // The extension is matched regardless of case and must end the name; blanks after it are not
    // trimmed away.
    void save_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("new file") << u"新規.tvd"_s << QString();
        QTest::newRow("upper-case extension") << u"NEW.TVD"_s << QString();
        QTest::newRow("mixed-case extension") << u"new.Tvd"_s << QString();
        QTest::newRow("other extension") << u"new.txt"_s << u"識別子は'.tvd'を指定してください"_s;
        QTest::newRow("no name") << QString() << u"識別子は'.tvd'を指定してください"_s;
        QTest::newRow("blank behind the extension") << u"new.tvd "_s << u"識別子は'.tvd'を指定してください"_s;
        // Typed with the input method on.
        QTest::newRow("ideographic full stop") << u"テスト。tvd"_s << u"識別子は'.tvd'を指定してください（全角の 。 が含まれています）"_s;
        // Full-width full stops get the same message, with a note naming the character found.
        QTest::newRow("full-width full stop") << u"テスト．ｔｖｄ"_s << u"識別子は'.tvd'を指定してください（全角の ． が含まれています）"_s;
        // A slash is refused, so nothing is saved outside the folder.
        QTest::newRow("into another folder") << u"../new.tvd"_s << u"ファイル名に「/」は使用できません"_s;
    }
    // Saves into a work subfolder, so a name that climbed out would land in the outer folder,
    // which must stay empty.
    void save()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Env env(2);
        const QString outer = env.dir.path();
        env.app.settings.workFolder = outer + u"/work/"_s;
        QVERIFY(QDir(outer).mkdir(u"work"_s));
        ConditionFileDialogModel model(env.app, env.purpose);
        model.txtFile = name;
        model.txtDetail = u" 売上, 月次 "_s;
        model.confirm();

        QCOMPARE(model.lblMsg, message);
        QVERIFY(env.prompts.messages.isEmpty());
        QCOMPARE(model.outcome(), message.isEmpty() ? Outcome::Saved : Outcome::Open);
        // A refused name writes nothing into either folder and moves the focus to the name box.
        if (!message.isEmpty()) {
            QVERIFY(!model.closed);
            QCOMPARE(model.focusRequest, u"txtFile"_s);
            QCOMPARE(QDir(outer).entryList(QDir::Files), QStringList());
            QCOMPARE(QDir(outer + u"/work"_s).entryList(QDir::Files), QStringList());
            return;
        }
        QVERIFY(model.closed);
        // The comment is saved as typed, blanks and comma included, though the list shows it cut
        // at the comma.
        QCOMPARE(env.app.design.comment, u" 売上, 月次 "_s);
        QCOMPARE(commentIn(outer + u"/work/"_s + name), u" 売上, 月次 "_s);
    }

    void saveOverExistingAsks_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("comment");
        QTest::newRow("yes") << Answer::Yes << u"新"_s;
        QTest::newRow("no") << Answer::No << u"旧"_s;
    }
    // The chosen old.tvd exists, so confirm asks before writing, and only yes replaces its
    // comment.
    void saveOverExistingAsks()
    {
        QFETCH(Answer, answer);
        QFETCH(QString, comment);
        Env env(2);
        writeCondition(env.path(u"old.tvd"_s), u"旧"_s);
        ConditionFileDialogModel model(env.app, env.purpose);
        model.pickFile(0);
        model.txtDetail = u"新"_s;
        env.prompts.answers.enqueue(answer);
        model.confirm();
        QCOMPARE(env.prompts.messages, QStringList{u"条件ファイルが既に存在します。\r上書きしますか？"_s});
        QCOMPARE(model.closed, answer == Answer::Yes);
        QCOMPARE(commentIn(env.path(u"old.tvd"_s)), comment);
    }

    // A folder bears the chosen name. The save fails with a message, and no overwrite question is
    // asked.
    void saveThatCannotWriteKeepsWindowOpen()
    {
        Env env(2);
        QVERIFY(QDir(env.dir.path()).mkdir(u"taken.tvd"_s));
        ConditionFileDialogModel model(env.app, env.purpose);
        model.txtFile = u"taken.tvd"_s;
        model.confirm();
        QCOMPARE(model.lblMsg, u"条件ファイルの保存に失敗しました"_s);
        QVERIFY(!model.closed);
        QVERIFY(env.prompts.messages.isEmpty());
    }

    void closeButtonClearsTheMode_data()
    {
        QTest::addColumn<qint16>("mode");
        QTest::newRow("load") << qint16(1);
        QTest::newRow("save") << qint16(2);
    }
    // In either mode, closing writes nothing for the typed name and loads nothing.
    void closeButtonClearsTheMode()
    {
        QFETCH(qint16, mode);
        Env env(mode);
        ConditionFileDialogModel model(env.app, env.purpose);
        model.txtFile = u"unsaved.tvd"_s;
        model.close();
        QVERIFY(model.closed);
        QCOMPARE(model.outcome(), Outcome::Closed);
        QVERIFY(!model.loaded());
        QVERIFY(!QFile::exists(env.path(u"unsaved.tvd"_s)));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("yes") << Answer::Yes;
        QTest::newRow("no") << Answer::No;
    }
    // deleteFile asks with the full path. Yes removes the file, its list entry and the chosen
    // path; no keeps all three.
    void deleteAsksFirst()
    {
        QFETCH(Answer, answer);
        Env env(1);
        const QString path = env.path(u"gone.tvd"_s);
        writeCondition(path, u"消す"_s);
        writeCondition(env.path(u"kept.tvd"_s), u"残す"_s);
        ConditionFileDialogModel model(env.app, env.purpose);
        model.pickFile(indexOf(model, u"gone.tvd"_s));
        env.prompts.answers.enqueue(answer);
        model.deleteFile();
        QCOMPARE(env.prompts.messages, QStringList{path + u"　を削除しますか？"_s});
        QCOMPARE(QFile::exists(path), answer != Answer::Yes);
        QCOMPARE(indexOf(model, u"gone.tvd"_s) >= 0, answer != Answer::Yes);
        QCOMPARE(model.lblFile.isEmpty(), answer == Answer::Yes);
    }

    // Delete and copy refuse with kSpecifyFile, before any question or file dialog, when nothing
    // is chosen, the chosen file is empty, or it is a folder.
    void deleteAndCopyNeedANonEmptyFile_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("typed");
        QTest::newRow("delete, nothing chosen") << false << QString();
        QTest::newRow("delete, empty file") << false << u"empty.tvd"_s;
        QTest::newRow("delete, a folder") << false << u"sub"_s;
        QTest::newRow("copy, nothing chosen") << true << QString();
        QTest::newRow("copy, empty file") << true << u"empty.tvd"_s;
    }
    void deleteAndCopyNeedANonEmptyFile()
    {
        QFETCH(bool, copy);
        QFETCH(QString, typed);
        Env env(2);
        writeBytes(env.path(u"empty.tvd"_s), QByteArray());
        QVERIFY(QDir(env.dir.path()).mkdir(u"sub"_s));
        ConditionFileDialogModel model(env.app, env.purpose);
        if (!typed.isEmpty()) {
            model.txtFile = typed;
            model.enterFileName();
        }
        // The empty file survives every row.
        copy ? model.copyFile() : model.deleteFile();
        QCOMPARE(model.lblMsg, kSpecifyFile);
        QVERIFY(env.prompts.messages.isEmpty());
        QVERIFY(env.prompts.fileRequests.isEmpty());
        QVERIFY(QFile::exists(env.path(u"empty.tvd"_s)));
    }

    void copy_data()
    {
        QTest::addColumn<QString>("chosen");  // file name in the folder; empty: cancelled
        QTest::addColumn<QString>("target");  // what the question names
        QTest::addColumn<Answer>("answer");   // Cancel: no question expected
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("copied") << u"copy.tvd"_s << u"copy.tvd"_s << Answer::Yes << QString()
                                << QStringList{u"a.tvd"_s, u"copy.tvd"_s};
        // The copy is named in lower case: choosing COPY.TVD asks about and creates copy.tvd.
        QTest::newRow("upper-case target") << u"COPY.TVD"_s << u"copy.tvd"_s << Answer::Yes << QString()
                                           << QStringList{u"a.tvd"_s, u"copy.tvd"_s};
        QTest::newRow("declined") << u"copy.tvd"_s << u"copy.tvd"_s << Answer::No << QString()
                                  << QStringList{u"a.tvd"_s};
        QTest::newRow("cancelled") << QString() << QString() << Answer::Cancel << QString()
                                   << QStringList{u"a.tvd"_s};
        // A chosen name equal to the source's apart from case, or another spelling of its path, is
        // refused without a question.
        QTest::newRow("same name in upper case") << u"A.TVD"_s << QString() << Answer::Cancel
                                                 << u"コピー元とコピー先のファイル名が同じです"_s << QStringList{u"a.tvd"_s};
        QTest::newRow("same file, other spelling") << u"./a.tvd"_s << QString() << Answer::Cancel
                                                   << u"コピー元とコピー先のファイル名が同じです"_s << QStringList{u"a.tvd"_s};
        // Copying onto an existing file asks only the copy question, then replaces that file.
        QTest::newRow("onto an existing file") << u"b.tvd"_s << u"b.tvd"_s << Answer::Yes << QString()
                                               << QStringList{u"a.tvd"_s, u"b.tvd"_s};
    }
    void copy()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, target);
        QFETCH(Answer, answer);
        QFETCH(QString, message);
        QFETCH(QStringList, files);
        Env env(1);
        const QString source = env.path(u"a.tvd"_s);
        writeCondition(source, u"元"_s);
        if (files.contains(u"b.tvd"_s))
            writeCondition(env.path(u"b.tvd"_s), u"上書きされる"_s);
        ConditionFileDialogModel model(env.app, env.purpose);
        model.pickFile(indexOf(model, u"a.tvd"_s));
        // An empty file choice stands for a cancelled dialog.
        env.prompts.files.enqueue(chosen.isEmpty() ? QString() : env.dir.path() + u'/' + chosen);
        if (answer != Answer::Cancel)
            env.prompts.answers.enqueue(answer);
        model.copyFile();

        // Exactly one file dialog is requested. It is titled for the copy target, offers only .tvd
        // files and starts at the source.
        QCOMPARE(env.prompts.fileRequests.size(), 1);
        const FileDialogRequest request = env.prompts.fileRequests[0];
        QCOMPARE(request.title, u"コピー先ファイル名の指定"_s);
        QCOMPARE(request.filters, (QList<QPair<QString, QString>>{{u"ＳＱＬ条件ファイル(*.tvd)"_s, u"*.tvd"_s}}));
        QCOMPARE(request.initialPath, source);
        const QStringList question = target.isEmpty()
            ? QStringList()
            : QStringList{source + u"　を "_s + env.dir.path() + u'/' + target + u"にコピーしますか？"_s};
        QCOMPARE(env.prompts.messages, question);
        QCOMPARE(model.lblMsg, message);
        QCOMPARE(QDir(env.dir.path()).entryList(QDir::Files, QDir::Name), files);
        if (answer == Answer::Yes) {
            // A confirmed copy holds the source's bytes and appears in the list.
            QCOMPARE(readBytes(env.path(target)), readBytes(source));
            QVERIFY(indexOf(model, target) >= 0);
        }
    }

    // A link to the source counts as the same file, so the copy is refused and the source keeps
    // its comment.
    void copyRefusesALinkToTheSource()
    {
        Env env(1);
        writeCondition(env.path(u"a.tvd"_s), u"元"_s);
        QVERIFY(QFile::link(env.path(u"a.tvd"_s), env.path(u"link.tvd"_s)));
        ConditionFileDialogModel model(env.app, env.purpose);
        model.pickFile(indexOf(model, u"a.tvd"_s));
        env.prompts.files.enqueue(env.path(u"link.tvd"_s));
        model.copyFile();
        QCOMPARE(model.lblMsg, u"コピー元とコピー先のファイル名が同じです"_s);
        QCOMPARE(commentIn(env.path(u"a.tvd"_s)), u"元"_s);
    }

    void createFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Answer>("answer"); // Cancel: no question expected
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("created");
        QTest::newRow("created") << u"新しいフォルダ"_s << Answer::Yes << QString() << true;
        QTest::newRow("declined") << u"新しいフォルダ"_s << Answer::No << QString() << false;
        // Blank names and names with a slash are refused before any question. An existing folder
        // is asked about and then fails.
        QTest::newRow("no name") << u"  "_s << Answer::Cancel << u"フォルダ名を指定してください"_s << false;
        QTest::newRow("existing") << u"sub"_s << Answer::Yes << u"フォルダの作成に失敗しました"_s << false;
        QTest::newRow("folder in the name") << u"../out"_s << Answer::Cancel << u"フォルダ名に「/」は使用できません"_s << false;
    }
    void createFolder()
    {
        QFETCH(QString, name);
        QFETCH(Answer, answer);
        QFETCH(QString, message);
        QFETCH(bool, created);
        Env env(2);
        QVERIFY(QDir(env.dir.path()).mkdir(u"sub"_s));
        if (answer != Answer::Cancel)
            env.prompts.answers.enqueue(answer);
        ConditionFileDialogModel model(env.app, env.purpose);
        QString dialogMessage;
        bool dialogClosedItself = false;
        // makeFolder runs the callback as the folder dialog, and the dialog model built inside
        // starts in the window's folder.
        model.makeFolder([&] {
            FolderDialogModel dialog(env.app);
            QCOMPARE(dialog.dirDir, env.dir.path());
            dialog.txtDir = name;
            dialog.confirm();
            dialogMessage = dialog.lblMsg;
            dialogClosedItself = dialog.closed;
        });

        QCOMPARE(dialogMessage, message);
        QCOMPARE(dialogClosedItself, created);
        const QString newFolder = env.dir.path() + u'/' + name;
        const QStringList question = answer == Answer::Cancel ? QStringList()
                                                              : QStringList{newFolder + u"のフォルダを作成しますか"_s};
        QCOMPARE(env.prompts.messages, question);
        // "sub" existed beforehand, so it is a folder even though that row created nothing.
        QCOMPARE(QFileInfo(newFolder).isDir(), created || name == u"sub"_s);
        // The window moves into the new folder only when it was created, and the work folder
        // follows the window.
        QCOMPARE(model.dirDir, created ? newFolder : env.dir.path());
        QCOMPARE(env.app.settings.workFolder, model.folder());
        // Nothing appears beside the temporary folder, where "../out" would point.
        QVERIFY(!QFileInfo::exists(QFileInfo(env.dir.path()).path() + u"/out"_s));
    }

    // After the dialog the window shows the folder of the dialog's last
    // execute, even a failed one; without one, the folder it showed before.
    void windowFollowsTheDialogsLastExecute_data()
    {
        QTest::addColumn<bool>("pressGo");
        QTest::newRow("execute pressed") << true;
        QTest::newRow("only browsed") << false;
    }
    void windowFollowsTheDialogsLastExecute()
    {
        QFETCH(bool, pressGo);
        Env env(1);
        const QString sub = env.path(u"sub"_s);
        QVERIFY(QDir(env.dir.path()).mkpath(u"sub/exists"_s));
        writeCondition(sub + u"/inside.tvd"_s, u"中"_s);
        ConditionFileDialogModel model(env.app, env.purpose);
        model.makeFolder([&] {
            FolderDialogModel dialog(env.app);
            // The dialog browses into sub before anything else.
            QVERIFY(dialog.openFolder(sub));
            if (pressGo) {
                // "exists" is already there, so the execute fails after the question, yet the
                // window still follows the dialog to sub.
                dialog.txtDir = u"exists"_s;
                env.prompts.answers.enqueue(Answer::Yes);
                dialog.confirm();
            }
            dialog.close();
        });
        QCOMPARE(model.dirDir, pressGo ? sub : env.dir.path());
        QCOMPARE(indexOf(model, u"inside.tvd"_s) >= 0, pressGo);
    }
};

// The class is declared in this source file, so its moc output is included after the main.
QTEST_GUILESS_MAIN(TestConditionFileWindow)
#include "test_condition_file_dialog_model.moc"
