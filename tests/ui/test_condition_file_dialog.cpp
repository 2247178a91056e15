/*
 * Tests the condition-file window in its save and load modes, and the folder-creation window it
 * opens, through clicks and key events on real controls. Each test builds a Desk whose temporary
 * folder is the work folder. It passes whenShown a callback that drives the window once it
 * appears, then calls ConditionFileDialog::save or load, which return after the window closes.
 * Results, prompt messages and the state of AppState are checked afterwards. The database tests
 * skip unless the environment names a connection. They check that a load takes the connection and
 * design from the file, or leaves the opening ones in place.
 */
#include "common/connection_string.h"
#include "condfile/condition_file.h"
#include "core/app_paths.h"
#include "core/app_state.h"
#include "core/session_connect.h"
#include "db/odbc_session.h"
#include "support/backends.h"
#include "support/modal.h"
#include "support/scripted_prompts.h"
#include "support/silent_listener.h"
#include "support/widgets.h"
#include "ui/folder_dialog.h"
#include "ui/condition_file_dialog.h"
#include "ui/window_helpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// One user with a work folder of their own.
struct Desk {
    // The folder lives as long as the Desk, so the files written by a test disappear with it.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    AppState app{prompts};

    // The work folder carries a trailing slash, and the tests compare it in that form.
    Desk() { app.settings.workFolder = dir.path() + u'/'; }
    QString path(const QString &name) const { return dir.filePath(name); }
};

// What a user types, through key events (an input method delivers Japanese
// text the same way: as the text of a key event).
void type(QWidget *control, const QString &text)
{
    // One key event per character, with the character as the event's text and no key code.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QStringList entries(QListWidget *list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

QString folderShown(QWidget *window)
{
    auto *tree = child<QTreeView>(window, "dirDir");
    // The path of the tree's current index, read through its file-system model.
    return static_cast<QFileSystemModel *>(tree->model())->filePath(tree->currentIndex());
}

void chooseFolder(QWidget *window, const QString &path)
{
    auto *tree = child<QTreeView>(window, "dirDir");
    // Setting the current index is how the window learns that the user chose a folder.
    tree->setCurrentIndex(static_cast<QFileSystemModel *>(tree->model())->index(path));
}

bool tableReachable(AppState &app, const QString &table)
{
    DbResult<Cursor> cursor = app.odbc.openCursor();
    // Only true when a cursor opens and the COUNT query runs without error, which shows the
    // current connection can see the table.
    return cursor.ok() && cursor->execute(u"SELECT COUNT(*) FROM "_s + table).clean();
}

} // namespace

class TestConditionFileDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Save a design, connect elsewhere, load it back: the design and the
    // connection of the file return, and the file's database is reachable.
    void saveThenLoadReconnects()
    {
        // The SQLite connection string comes from the environment; without it the test is skipped.
        const QString sqlite = qEnvironmentVariable("TORVEL_TEST_SQLITE_CONN");
        if (sqlite.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        Desk desk;
        AppState &app = desk.app;
        // An Odbc_Connect result of 0 is success.
        Odbc_Open(app.odbc, app.prompts);
        app.settings.connectionString = sqlite;
        QCOMPARE(Odbc_Connect(app.odbc, app.prompts, app.settings.connectionString), qint16(0));
        app.design.tableName = u"t_types"_s;
        app.settings.csvFileName = u"/data/月次.csv"_s;

        // Starts as Open, so it stays Open if the callback never runs.
        ConditionFileDialog::Outcome saved = ConditionFileDialog::Outcome::Open;
        whenShown<ConditionFileDialog>([&saved](ConditionFileDialog *window) {
            QCOMPARE(window->windowTitle(), u"条件ファイル保存"_s);
            QCOMPARE(window->minimumSize(), window->maximumSize());
            QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
            QCOMPARE(window->palette().color(QPalette::Window), ui::kWindowGreen);
            QCOMPARE(child<QPushButton>(window, "cmdGo")->text(), u"保 存"_s);
            QCOMPARE(child<QLabel>(window, "Label5")->text(), u"【　識別子：～．tvd　　(Torvel Data）　】"_s);
            auto *txtFile = child<QLineEdit>(window, "txtFile");
            auto *txtDetail = child<QLineEdit>(window, "txtDetail");
            QVERIFY(txtFile->hasFocus());
            // The focused field shows the focus yellow; after Tab it shows white again.
            QCOMPARE(txtFile->palette().color(QPalette::Base), ui::kFocusYellow);
            type(txtFile, u"月次売上.tvd"_s);
            QTest::keyClick(txtFile, Qt::Key_Tab);
            QVERIFY(txtDetail->hasFocus());
            QCOMPARE(txtFile->palette().color(QPalette::Base), QColor(Qt::white));
            type(txtDetail, u"毎月 1 日, 全店"_s);
            click(window, "cmdGo");
            saved = window->outcome();
        });
        // Blocks until the window closes, with the callback above driving it.
        ConditionFileDialog::save(app, nullptr);

        QCOMPARE(saved, ConditionFileDialog::Outcome::Saved);
        // The typed name becomes the only file in the work folder.
        QCOMPARE(QDir(desk.dir.path()).entryList(QDir::Files), QStringList{u"月次売上.tvd"_s});
        // The current folder is back at the program folder after the window closes.
        QCOMPARE(QDir::currentPath(), app_paths::programFolder());

        // Elsewhere now: a database without the saved design's table.
        app.odbc.Odbc_Disconnect();
        // A new SQLite database in the desk folder, which has no t_types table.
        app.settings.connectionString = u"DRIVER=TorvelSQLite3;Database="_s + desk.path(u"other.db"_s) + u';';
        QCOMPARE(Odbc_Connect(app.odbc, app.prompts, app.settings.connectionString), qint16(0));
        QVERIFY(!tableReachable(app, u"t_types"_s));
        // Both the design and the CSV name are reset, so what comes back must come from the file.
        app.design = QueryDesign();
        app.settings.csvFileName = u"/data/other.csv"_s;

        whenShown<ConditionFileDialog>([&desk](ConditionFileDialog *window) {
            QCOMPARE(window->windowTitle(), u"条件ファイル読み込み"_s);
            QCOMPARE(child<QPushButton>(window, "cmdGo")->text(), u"読み込み"_s);
            QVERIFY(!child<QLineEdit>(window, "txtFile")->isEnabled());
            QVERIFY(!child<QLineEdit>(window, "txtDetail")->isEnabled());
            auto *list = child<QListWidget>(window, "lstDetail");
            // The list shows the name, a run of spaces, and the detail only up to its comma.
            QCOMPARE(entries(list), QStringList{u"月次売上.tvd"_s + QString(8 + 2, u' ') + u"毎月 1 日"_s});
            QCOMPARE(list->font().family(), ui::japaneseFontFamily());
            clickItem(list, 0);
            QCOMPARE(child<QLabel>(window, "lblFile")->text(), desk.path(u"月次売上.tvd"_s));
            // The detail field shows the same shortened text.
            QCOMPARE(child<QLineEdit>(window, "txtDetail")->text(), u"毎月 1 日"_s);
            click(window, "cmdGo");
        });
        // Returns an empty optional when nothing is loaded.
        const std::optional<LoadedDesign> loaded = ConditionFileDialog::load(app, nullptr);

        // No prompt was raised, so the reconnect happened without any message.
        QVERIFY2(desk.prompts.messages.isEmpty(), qPrintable(desk.prompts.messages.join(u'|')));
        QVERIFY(loaded);
        QCOMPARE(loaded->design.tableName, u"t_types"_s);
        QVERIFY(!loaded->csvNameRefused);
        QCOMPARE(app.design.tableName, u"t_types"_s);
        QCOMPARE(app.design.comment, u"毎月 1 日, 全店"_s);
        // The CSV name saved in the file replaces the current one.
        QCOMPARE(app.settings.csvFileName, u"/data/月次.csv"_s);
        // The restored connection names the same DSN as the one saved.
        QCOMPARE(connection_string::value(app.settings.connectionString, u"DSN"_s),
                 connection_string::value(sqlite, u"DSN"_s));
        QVERIFY(tableReachable(app, u"t_types"_s));
        // Loading from the desk folder leaves the work folder where it was.
        QCOMPARE(app.settings.workFolder, desk.dir.path() + u'/');
        QCOMPARE(QDir::currentPath(), app_paths::programFolder());
    }

    // A file whose server takes the connection and never answers: while the
    // load waits, the window paints with its controls disabled; its close box
    // gives the connect up without a message, and the window closes as its
    // close button does, back on the connection and design it was opened with.
    void closeBoxGivesUpASilentLoad()
    {
        REQUIRE_BACKEND("postgresql");
        const QString sqlite = qEnvironmentVariable("TORVEL_TEST_SQLITE_CONN");
        if (sqlite.isEmpty())
            QSKIP(qPrintable(missingBackendMessage(u"sqlite"_s)));
        // Listens on a local port that takes the connection and never answers.
        SilentListener silent;
        Desk desk;
        AppState &app = desk.app;
        Odbc_Open(app.odbc, app.prompts);
        app.settings.connectionString = sqlite;
        QCOMPARE(Odbc_Connect(app.odbc, app.prompts, app.settings.connectionString), qint16(0));
        // Kept to check that the failed load puts this connection back.
        const QString opened = app.settings.connectionString;
        app.design.tableName = u"t_types"_s;
        app.odbc.loginTimeoutSeconds = 0; // only the close box ends this wait
        QueryDesign design;
        design.tableName = u"elsewhere"_s;
        Settings carried;
        carried.connectionString =
            u"DRIVER=TorvelPostgreSQL;Servername=127.0.0.1;Port=%1;Database=torvel;UID=torvel;PWD=x;"_s.arg(silent.port());
        // The file names the silent server and a design table, "elsewhere", that must not replace
        // t_types.
        QCOMPARE(WriteConditionFile(desk.path(u"silent.tvd"_s), design, carried), qint16(0));

        // Both flags are set from inside the timer while the load waits, and checked once it
        // returns.
        bool controlsDisabled = false;
        bool paintedWhileWaiting = false;
        // The click on cmdGo only returns once the load's wait ends. The timer can only fire
        // meanwhile if that wait keeps processing events.
        whenShown<ConditionFileDialog>([&](ConditionFileDialog *window) {
            clickItem(child<QListWidget>(window, "lstDetail"), 0);
            auto *cmdGo = child<QPushButton>(window, "cmdGo");
            int paints = 0;
            // Counts the window's paint events through a reference, so the timer's lambda reads
            // the live count.
            struct Counter : QObject {
                int &paints;
                explicit Counter(int &p) : paints(p) {}
                bool eventFilter(QObject *, QEvent *event) override
                {
                    if (event->type() == QEvent::Paint)
                        ++paints;
                    return false;
                }
            } counter(paints);
            window->installEventFilter(&counter);
            int paintsBefore = -1;
            QTimer look;
            look.setInterval(20);
            // The first tick after cmdGo is disabled records whether cmdEnd and the list are
            // disabled too, records the paint count, and asks for a repaint. Later ticks wait for
            // a paint beyond that count, then close the window through its close box.
            QObject::connect(&look, &QTimer::timeout, window, [&] {
                if (cmdGo->isEnabled())
                    return; // the connect has not started
                if (paintsBefore < 0) {
                    controlsDisabled = !child<QPushButton>(window, "cmdEnd")->isEnabled()
                                       && !child<QListWidget>(window, "lstDetail")->isEnabled();
                    paintsBefore = paints;
                    window->update();
                    return;
                }
                // No new paint yet, so the next tick looks again.
                if (paints == paintsBefore)
                    return;
                paintedWhileWaiting = true;
                look.stop();
                // Closing the window is what ends the connect attempt, since the login timeout is
                // 0.
                window->close();
            });
            look.start();
            click(window, "cmdGo");
            // Removed before counter goes out of scope at the end of the callback.
            window->removeEventFilter(&counter);
        });
        // The given-up load loads nothing.
        QVERIFY(!ConditionFileDialog::load(app, nullptr));

        QVERIFY(controlsDisabled);
        QVERIFY(paintedWhileWaiting);
        QVERIFY2(desk.prompts.messages.isEmpty(), qPrintable(desk.prompts.messages.join(u'|')));
        // The opening connection and design are back, and the original table is reachable through
        // them.
        QCOMPARE(app.settings.connectionString, opened);
        QCOMPARE(app.design.tableName, u"t_types"_s);
        QVERIFY(tableReachable(app, u"t_types"_s));
    }

    // Enter names the file without saving; a refusal keeps the window open
    // with the reason and the focus on the name; the close button ends it unsaved.
    void enterAndRefusalThenClose()
    {
        Desk desk;
        ConditionFileDialog::Outcome ended = ConditionFileDialog::Outcome::Open;
        whenShown<ConditionFileDialog>([&desk, &ended](ConditionFileDialog *window) {
            auto *txtFile = child<QLineEdit>(window, "txtFile");
            // The leading and trailing spaces must be trimmed from the name.
            type(txtFile, u"  plan.txt "_s);
            // Enter only fills lblFile; the window stays open and nothing is written.
            QTest::keyClick(txtFile, Qt::Key_Return);
            QVERIFY(window->isVisible());
            QCOMPARE(child<QLabel>(window, "lblFile")->text(), desk.path(u"plan.txt"_s));
            // While the window is open, the current folder is the work folder; it returns to the
            // program folder after the window closes.
            QCOMPARE(QDir::currentPath(), desk.dir.path());

            child<QLineEdit>(window, "txtDetail")->setFocus();
            // 保存 refuses a name without ".tvd", shows why, and moves the focus back to the name.
            click(window, "cmdGo");
            QVERIFY(window->isVisible());
            QCOMPARE(child<QLabel>(window, "lblMsg")->text(), u"識別子は'.tvd'を指定してください"_s);
            QVERIFY(txtFile->hasFocus());
            click(window, "cmdEnd");
            ended = window->outcome();
        });
        ConditionFileDialog::save(desk.app, nullptr);
        // The close button ends the window unsaved, so the folder has no files.
        QCOMPARE(ended, ConditionFileDialog::Outcome::Closed);
        QCOMPARE(QDir(desk.dir.path()).entryList(QDir::Files), QStringList());
    }

    // Choosing a folder in the tree lists its condition files and makes it the work folder.
    void browsingFollowsTheFolder()
    {
        Desk desk;
        QVERIFY(QDir(desk.dir.path()).mkdir(u"sub"_s));
        QueryDesign design;
        design.comment = u"下の階"_s;
        // A condition file in the subfolder; the desk folder itself has none.
        QCOMPARE(WriteConditionFile(desk.path(u"sub/inner.tvd"_s), design, desk.app.settings), qint16(0));
        whenShown<ConditionFileDialog>([&desk](ConditionFileDialog *window) {
            auto *list = child<QListWidget>(window, "lstDetail");
            auto *drives = child<QComboBox>(window, "drvDrive");
            QCOMPARE(drives->itemText(0), u"/"_s);
            QVERIFY(drives->currentIndex() >= 0);
            QCOMPARE(folderShown(window), desk.dir.path());
            // The list is empty because the desk folder has no files.
            QCOMPARE(list->count(), 0);

            chooseFolder(window, desk.path(u"sub"_s));
            // Choosing the subfolder lists its file and makes the subfolder the work folder, with
            // a trailing slash.
            QCOMPARE(entries(list), QStringList{u"inner.tvd"_s + QString(7 + 2, u' ') + u"下の階"_s});
            QCOMPARE(desk.app.settings.workFolder, desk.path(u"sub/"_s));
            click(window, "cmdGo");
            // Reading with no file chosen is refused with this message.
            QCOMPARE(child<QLabel>(window, "lblMsg")->text(), u"ファイルを選択してください"_s);
            click(window, "cmdEnd");
        });
        // Closing without reading loads nothing, but the folder choice remains the work folder.
        QVERIFY(!ConditionFileDialog::load(desk.app, nullptr));
        QCOMPARE(desk.app.settings.workFolder, desk.path(u"sub/"_s));
    }

    void createFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // A null message means the folder is expected to be created.
        QTest::newRow("created") << u"新フォルダ"_s << QString();
        QTest::newRow("no name") << u"  "_s << u"フォルダ名を指定してください"_s;
    }
    void createFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Desk desk;
        const QString created = desk.path(name);
        // Answers yes to the confirmation that only a valid name raises.
        if (message.isEmpty())
            desk.prompts.answers.enqueue(Answer::Yes);
        whenShown<ConditionFileDialog>([&](ConditionFileDialog *window) {
            // Registered before cmdDirMake is clicked, so it catches the folder window that the
            // click opens.
            whenShown<FolderDialog>([&](FolderDialog *dialog) {
                QCOMPARE(dialog->windowTitle(), u"フォルダ作成"_s);
                QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
                QCOMPARE(child<QLabel>(dialog, "Label1")->text(), u"作成するフォルダ名を指定してください"_s);
                QCOMPARE(child<QPushButton>(dialog, "cmdGo")->text(), u"実　行"_s);
                QCOMPARE(folderShown(dialog), desk.dir.path());
                auto *txtDir = child<QLineEdit>(dialog, "txtDir");
                QVERIFY(txtDir->hasFocus());
                QCOMPARE(txtDir->palette().color(QPalette::Base), ui::kFocusYellow);
                type(txtDir, name);
                // Enter in the name field does not run the creation.
                QTest::keyClick(txtDir, Qt::Key_Return);
                QVERIFY(dialog->isVisible());
                click(dialog, "cmdGo");
                // A blank name is refused and the window stays open until its close button is
                // clicked.
                if (!message.isEmpty()) {
                    QCOMPARE(child<QLabel>(dialog, "lblMsg")->text(), message);
                    QVERIFY(dialog->isVisible());
                    click(dialog, "cmdEnd");
                }
                // Both ways of ending must close the folder window.
                QVERIFY(!dialog->isVisible());
            });
            click(window, "cmdDirMake");
            // After a creation the tree shows the new folder; after a refusal it stays on the desk
            // folder.
            QCOMPARE(folderShown(window), message.isEmpty() ? created : desk.dir.path());
            click(window, "cmdEnd");
        });
        ConditionFileDialog::save(desk.app, nullptr);

        // The full path of the new folder appears in the one confirmation question; a refusal
        // raises no question.
        const QStringList question = message.isEmpty() ? QStringList{created + u"のフォルダを作成しますか"_s} : QStringList();
        QCOMPARE(desk.prompts.messages, question);
        QCOMPARE(QFileInfo(created).isDir(), message.isEmpty());
        // The created folder becomes the work folder; a refusal keeps the desk folder.
        QCOMPARE(desk.app.settings.workFolder, (message.isEmpty() ? created : desk.dir.path()) + u'/');
    }
};

// Creates the QApplication that the windows need and runs the slots.
QTEST_MAIN(TestConditionFileDialog)
#include "test_condition_file_dialog.moc"
