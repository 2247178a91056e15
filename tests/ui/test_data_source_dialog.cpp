/*
 * Tests the data source dialog that names an ODBC connection and a CSV file: its fixed tool
 * window, Enter and focus handling, refusals in lblMsg, and the outcome it reports for each way it
 * closes. Each test makes a Session whose AppState opens the ODBC layer over WatchedPrompts, which
 * script answers and count any prompt made off the window's thread. Tests that need the modal loop
 * use execWith, which starts exec() and runs their actions inside it, ending the dialog with -1
 * after ten seconds if nothing else does. Tests that need a real database are skipped without a
 * configured backend.
 */
#include "core/app_state.h"
#include "core/session_connect.h"
#include "support/backends.h"
#include "support/scripted_prompts.h"
#include "support/silent_listener.h"
#include "support/widgets.h"
#include "ui/data_source_dialog.h"
#include "ui/window_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

using Outcome = DataSourceDialogModel::Outcome;
using Opener = DataSourceDialogModel::Opener;
// Registered so QTest data columns and QFETCH can hold these enums.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Opener)

namespace {

// Scripted prompts that note a question or message asked off the window's
// thread: each of them opens a window, which only that thread may do.
class WatchedPrompts : public ScriptedPrompts {
public:
    // Counts prompts made off the window's thread; loginIsAskedOnTheWindowsThread expects it to
    // stay 0.
    int offThread = 0;

    void showMessage(const QString &text) override
    {
        watch();
        ScriptedPrompts::showMessage(text);
    }
    std::optional<QString> chooseDataSource(const QList<DataSourceInfo> &sources) override
    {
        watch();
        return ScriptedPrompts::chooseDataSource(sources);
    }
    std::optional<Login> askLogin(const LoginRequest &request) override
    {
        watch();
        return ScriptedPrompts::askLogin(request);
    }

private:
    // Compares with the application object's thread, the one that owns the windows.
    void watch()
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offThread;
    }
};

struct Session {
    WatchedPrompts prompts;
    AppState app{prompts};
    // The ODBC layer is opened here, before any dialog is built on this session.
    Session() { Odbc_Open(app.odbc, app.prompts); }
};

// Shown and active, so that focus and keys behave as for the user.
void showActive(DataSourceDialog &dialog)
{
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// Runs the dialog modally, does `act` inside its loop, and gives the exec()
// result; -1 when the dialog did not close on its own.
int execWith(DataSourceDialog &dialog, const std::function<void()> &act)
{
    // Posted with no delay, act runs only once exec() has started its loop, so clicks land while
    // the dialog is modal.
    QTimer::singleShot(0, &dialog, act);
    // The guard has the dialog as context, so it is dropped if the dialog goes first; -1 tells a
    // hang apart from Accepted.
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(-1); });
    return dialog.exec();
}

} // namespace

class TestDataSourceDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsSettingsInFixedToolWindow()
    {
        Session s;
        s.app.settings.dataSourceName = QStringLiteral("売上データ");
        s.app.settings.connectionString = QStringLiteral("DSN=売上;PWD=secret;");
        s.app.settings.csvFileName = QStringLiteral("/tmp/出力.csv");
        DataSourceDialog dialog(s.app, Opener::StartUp, {});
        showActive(dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ＯＤＢＣ名指定"));
        // A tool window that asks for no close box.
        QVERIFY(dialog.windowFlags() & Qt::Tool);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(child<QLabel>(&dialog, "lblODBCname")->text(), QStringLiteral("売上データ"));
        QCOMPARE(child<QLineEdit>(&dialog, "txtCsvname")->text(), QStringLiteral("/tmp/出力.csv"));
        // The database name box is kept hidden.
        QVERIFY(!child<QLineEdit>(&dialog, "txtDbname")->isVisible());
        QCOMPARE(child<QPushButton>(&dialog, "cmdRead")->text(), QStringLiteral("読　込"));
        QCOMPARE(child<QPushButton>(&dialog, "cmdGo")->text(), QStringLiteral("実行"));
        QCOMPARE(child<QPushButton>(&dialog, "cmdEnd")->text(), QStringLiteral("閉じる"));
        QCOMPARE(child<QPushButton>(&dialog, "cmdDbname")->text(), QStringLiteral("..."));
        QCOMPARE(child<QPushButton>(&dialog, "cmdCsvName")->text(), QStringLiteral("..."));
        QCOMPARE(child<QLabel>(&dialog, "Label1")->text(), QStringLiteral("ＯＤＢＣ接続文字列："));
        QCOMPARE(child<QLabel>(&dialog, "Label2")->text(), QStringLiteral("ＣＳＶファイル名："));
        QCOMPARE(child<QLabel>(&dialog, "lblODBCname")->palette().color(QPalette::Window), ui::kNameCyan);
        QCOMPARE(dialog.palette().color(QPalette::Window), ui::kWindowGreen);
    }

    void typingAndEnter()
    {
        Session s;
        s.app.settings.csvFileName = QStringLiteral("/tmp/old.csv");
        DataSourceDialog dialog(s.app, Opener::StartUp, {});
        showActive(dialog);
        auto *txtCsvname = child<QLineEdit>(&dialog, "txtCsvname");
        // TabFocusReason gives the focus as tabbing into the box would.
        txtCsvname->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(txtCsvname->hasSelectedText()); // the whole text, ready to be typed over
        QCOMPARE(txtCsvname->palette().color(QPalette::Base), ui::kFocusYellow);
        QTest::keyClicks(txtCsvname, QStringLiteral("/tmp/new.csv"));
        QCOMPARE(txtCsvname->text(), QStringLiteral("/tmp/new.csv"));
        // Enter keeps the text and moves the focus to 実行, and the box loses its yellow.
        QTest::keyClick(txtCsvname, Qt::Key_Return);
        QCOMPARE(txtCsvname->text(), QStringLiteral("/tmp/new.csv"));
        QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&dialog, "cmdGo"));
        QCOMPARE(txtCsvname->palette().color(QPalette::Base), QColor(Qt::white));
        QVERIFY(dialog.isVisible());
    }

    void goWithEmptyFieldsShowsStatus()
    {
        Session s;
        DataSourceDialog dialog(s.app, Opener::StartUp, {});
        showActive(dialog);
        auto *lblMsg = child<QLabel>(&dialog, "lblMsg");
        auto *txtCsvname = child<QLineEdit>(&dialog, "txtCsvname");
        // With no connection string, 実行 refuses, shows the reason and moves the focus to the
        // browse button for the ODBC name.
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdGo"), Qt::LeftButton);
        QCOMPARE(lblMsg->text(), QStringLiteral("ＯＤＢＣ名を指定してください"));
        QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&dialog, "cmdDbname"));
        QVERIFY(dialog.isVisible());

        // The second dialog has a connection string, so it gets past the first check; three blanks
        // count as no CSV name.
        s.app.settings.connectionString = QStringLiteral("DSN=x;");
        DataSourceDialog second(s.app, Opener::StartUp, {});
        showActive(second);
        lblMsg = child<QLabel>(&second, "lblMsg");
        txtCsvname = child<QLineEdit>(&second, "txtCsvname");
        QTest::keyClicks(txtCsvname, QStringLiteral("   "));
        QTest::mouseClick(child<QPushButton>(&second, "cmdGo"), Qt::LeftButton);
        QCOMPARE(lblMsg->text(), QStringLiteral("ＣＳＶファイル名を指定してください"));
        QCOMPARE(QApplication::focusWidget(), txtCsvname);
        // Any typed key empties the status line; Enter does not.
        QTest::keyClick(txtCsvname, Qt::Key_Return);
        QCOMPARE(lblMsg->text(), QStringLiteral("ＣＳＶファイル名を指定してください"));
        QTest::keyClick(txtCsvname, Qt::Key_Backspace);
        QCOMPARE(lblMsg->text(), QString());
        // Refusals only use the status line, never a message box.
        QVERIFY(s.prompts.messages.isEmpty());
    }

    // On every opening the focus starts on "実行": Enter connects.
    void closingFromTheDesigner()
    {
        Session s;
        DataSourceDialog dialog(s.app, Opener::Designer, {});
        showActive(dialog);
        // The focus starts on 実行 when opened from the designer too.
        QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&dialog, "cmdGo"));
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdEnd"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.outcome(), Outcome::Closed);
    }

    // A close box that the window manager shows although the dialog asks for
    // none is "閉じる": from the designer it closes the dialog, at start-up it
    // ends the program.
    void closeBoxIsTheCloseButton_data()
    {
        QTest::addColumn<Opener>("opener");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("from the designer") << Opener::Designer << Outcome::Closed;
        QTest::newRow("at start-up") << Opener::StartUp << Outcome::EndProgram;
    }
    void closeBoxIsTheCloseButton()
    {
        QFETCH(Opener, opener);
        QFETCH(Outcome, outcome);
        Session s;
        DataSourceDialog dialog(s.app, opener, {});
        bool closed = false;
        // close() is called inside exec(), as the close box would.
        const int result = execWith(dialog, [&] { closed = dialog.close(); });
        QVERIFY(closed);
        // exec() ends with Accepted either way; only outcome() tells the openers apart.
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.outcome(), outcome);
    }

    void closeAtStartUpEndsProgram()
    {
        Session s;
        DataSourceDialog dialog(s.app, Opener::StartUp, {});
        const int result = execWith(dialog, [&] { QTest::mouseClick(child<QPushButton>(&dialog, "cmdEnd"), Qt::LeftButton); });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.outcome(), Outcome::EndProgram);
    }

    void browseThenConnectCloses()
    {
        const QList<Backend> backends = testBackends();
        // Skipped with a reason when no backend is configured.
        if (backends.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        const Backend backend = backends.first();
        Session s;
        s.app.settings.csvFileName = QStringLiteral("/tmp/a.csv");
        DataSourceDialog dialog(s.app, Opener::StartUp, {});
        // The browse prompt answers with the backend's DSN; a login is queued only when the
        // backend has a password.
        s.prompts.dataSources.enqueue(backend.dsn);
        if (!backend.password.isEmpty())
            s.prompts.logins.enqueue(Login{backend.user, backend.password});
        const int result = execWith(dialog, [&] {
            QTest::mouseClick(child<QPushButton>(&dialog, "cmdDbname"), Qt::LeftButton);
            // The label shows the chosen DSN while the dialog stays open for 実行.
            QCOMPARE(child<QLabel>(&dialog, "lblODBCname")->text(), backend.dsn);
            QVERIFY(dialog.isVisible());
            QTest::mouseClick(child<QPushButton>(&dialog, "cmdGo"), Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.outcome(), Outcome::Connected);
        QCOMPARE(s.app.odbc.connected, qint16(1));
        // Connecting leaves the CSV name as it was.
        QCOMPARE(s.app.settings.csvFileName, QStringLiteral("/tmp/a.csv"));
        QVERIFY(s.prompts.messages.isEmpty());
    }

    // The login the driver asks for is asked on the window's thread, while
    // the connects around it run off it.
    void loginIsAskedOnTheWindowsThread()
    {
        // The backend used below comes from REQUIRE_BACKEND, which skips the test without it.
        REQUIRE_BACKEND("postgresql");
        Session s;
        // Only a DSN is given, so the driver has to ask for the login.
        s.app.settings.connectionString = QStringLiteral("DSN=%1;").arg(backend->dsn);
        s.app.settings.csvFileName = QStringLiteral("/tmp/a.csv");
        s.prompts.logins.enqueue(Login{backend->user, backend->password});
        DataSourceDialog dialog(s.app, Opener::StartUp, {});
        const int result = execWith(dialog, [&] { QTest::mouseClick(child<QPushButton>(&dialog, "cmdGo"), Qt::LeftButton); });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.outcome(), Outcome::Connected);
        QCOMPARE(s.prompts.loginRequests.size(), 1);
        // The login prompt was made on the window's thread.
        QCOMPARE(s.prompts.offThread, 0);
        // Opening a cursor shows the connection is live.
        QVERIFY(s.app.odbc.openCursor().ok());
    }

    // A server that takes the connection and never answers: while "実行"
    // waits, the dialog paints, its controls are disabled and the busy
    // pointer shows; the close box gives the connect up without a message and
    // counts as "閉じる". The connection it left is discarded, and the next
    // connect works.
    void closeBoxGivesUpASilentConnect_data()
    {
        QTest::addColumn<Opener>("opener");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("from the designer") << Opener::Designer << Outcome::Closed;
        QTest::newRow("at start-up") << Opener::StartUp << Outcome::EndProgram;
    }
    void closeBoxGivesUpASilentConnect()
    {
        QFETCH(Opener, opener);
        QFETCH(Outcome, outcome);
        REQUIRE_BACKEND("postgresql");
        // Accepts the connection and never answers, so the connect waits.
        SilentListener silent;
        Session s;
        s.app.odbc.loginTimeoutSeconds = 0; // only the close box ends this wait
        s.app.settings.connectionString =
            QStringLiteral("DRIVER=TorvelPostgreSQL;Servername=127.0.0.1;Port=%1;Database=torvel;UID=torvel;PWD=x;")
                .arg(silent.port());
        s.app.settings.csvFileName = QStringLiteral("/tmp/a.csv");
        DataSourceDialog dialog(s.app, opener, {});
        PaintCounter painted(&dialog);
        auto *cmdGo = child<QPushButton>(&dialog, "cmdGo");

        bool controlsDisabled = false;
        bool paintedWhileWaiting = false;
        bool busyPointer = false;
        int paintsBefore = -1;
        QTimer look;
        look.setInterval(20);
        // Polls every 20 ms while exec() runs; a disabled 実行 is taken as the sign the connect has
        // begun.
        QObject::connect(&look, &QTimer::timeout, &dialog, [&] {
            if (cmdGo->isEnabled())
                return; // the connect has not started
            // The first tick after that notes the disabled controls and paint count and asks for a
            // repaint; later ticks wait for that repaint and the wait cursor before closing.
            if (paintsBefore < 0) {
                controlsDisabled = !child<QPushButton>(&dialog, "cmdEnd")->isEnabled()
                                   && !child<QLineEdit>(&dialog, "txtCsvname")->isEnabled();
                paintsBefore = painted.paints;
                dialog.update();
                return;
            }
            paintedWhileWaiting = paintedWhileWaiting || painted.paints > paintsBefore;
            const QCursor *cursor = QApplication::overrideCursor();
            busyPointer = cursor && cursor->shape() == Qt::WaitCursor;
            if (!paintedWhileWaiting || !busyPointer)
                return;
            look.stop();
            // Closes as the close box does, giving the connect up.
            dialog.close();
        });
        const int result = execWith(dialog, [&] {
            look.start();
            QTest::mouseClick(cmdGo, Qt::LeftButton);
        });

        QVERIFY(controlsDisabled);
        QVERIFY(paintedWhileWaiting);
        QVERIFY(busyPointer);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.outcome(), outcome);
        // The busy cursor is gone once the dialog has closed.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY2(s.prompts.messages.isEmpty(), qPrintable(s.prompts.messages.join(u'|')));
        // The given-up connect counts as not connected.
        QCOMPARE(s.app.odbc.connected, qint16(0));

        // A fresh connect to the live backend must now succeed and open a cursor, whatever the
        // abandoned one left.
        QString connection = backend->connectionString;
        QCOMPARE(Odbc_Connect(s.app.odbc, s.app.prompts, connection), qint16(0));
        QVERIFY(s.app.odbc.openCursor().ok());
    }

    void readButtonRunsConditionFileWindow_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("loaded") << true;
        QTest::newRow("closed without loading") << false;
    }
    void readButtonRunsConditionFileWindow()
    {
        QFETCH(bool, loaded);
        Session s;
        int opened = 0;
        LoadedDesign design;
        design.design.tableName = QStringLiteral("売上");
        design.csvNameRefused = true;
        // Stands for the condition file window: counts openings and returns the design, or nothing
        // when that window is closed without loading.
        DataSourceDialog dialog(s.app, Opener::Designer, [&]() -> std::optional<LoadedDesign> {
            ++opened;
            if (!loaded)
                return std::nullopt; // the condition file window's close button
            return design;
        });
        showActive(dialog);
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdRead"), Qt::LeftButton);
        QCOMPARE(opened, 1);
        // A loaded design closes the dialog with Loaded and carries it in result(); closing
        // without loading leaves the dialog open with outcome Open.
        QCOMPARE(dialog.isVisible(), !loaded);
        QCOMPARE(dialog.outcome(), loaded ? Outcome::Loaded : Outcome::Open);
        QCOMPARE(bool(dialog.result().loaded), loaded);
        if (loaded) {
            QCOMPARE(dialog.result().loaded->design.tableName, QStringLiteral("売上"));
            QVERIFY(dialog.result().loaded->csvNameRefused);
        }
    }
};

QTEST_MAIN(TestDataSourceDialog)
#include "test_data_source_dialog.moc"
