/*
 * Sends Escape to each of the program's modal dialogs and prompts, then checks whether the window
 * closed and what the caller saw afterwards; a second test does the same in the non-modal progress
 * window, where Escape must request a cancel. A table names each dialog. The test body maps each
 * name to an Opening and arms pressEscapeWhenUp before calling open(). Because open() blocks, the
 * key arrives from inside the dialog's own event loop. Results come back through the shared
 * `result` string, the ending held by the data source dialog's shared pointer, or the app state's
 * cancel counter.
 */
#include "core/app_state.h"
#include "designer/detail_exchange.h"
#include "support/connected_app.h"
#include "support/scripted_prompts.h"
#include "support/widgets.h"
#include "ui/data_source_dialog.h"
#include "ui/detail_dialog.h"
#include "ui/folder_dialog.h"
#include "ui/aggregate_dialog.h"
#include "ui/converter_dialog.h"
#include "ui/condition_file_dialog.h"
#include "ui/statement_dialog.h"
#include "ui/progress_window.h"
#include "ui/version_dialog.h"
#include "ui/qt_prompts.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Presses Escape where the keyboard focus is in the window that `find`
// names, once it is up, and tells whether the window was still open after.
// A window left open is then closed, so that a failed check cannot leave the
// test waiting.
void pressEscapeWhenUp(std::function<QWidget *()> find, bool &stayedOpen, int attempts = 300)
{
    // The timer fires inside whatever modal loop open() has entered. Retrying every 10 ms, 300
    // times by default, gives a window about three seconds to appear.
    QTimer::singleShot(10, [find, &stayedOpen, attempts] {
        QWidget *window = find();
        // A window that exists but is not yet shown counts as not up, so the check is retried
        // rather than sending Escape to a hidden widget.
        if (!window || !window->isVisible()) {
            if (attempts > 0)
                pressEscapeWhenUp(find, stayedOpen, attempts - 1);
            else
                QTest::qFail("the window did not open", __FILE__, __LINE__);
            return;
        }
        // The window is made active first so that the key event reaches it as it would reach a
        // user at the keyboard.
        QApplication::setActiveWindow(window);
        // The focused child gets the key, so a button or line edit that handles Escape itself is
        // part of what is tested. The window itself takes the key when nothing has focus.
        QWidget *focus = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(focus, Qt::Key_Escape);
        // This is read straight after the click. A dialog that Escape rejected is already hidden,
        // while one that ignored Escape, such as the start-up data source dialog, is still
        // visible.
        stayedOpen = window->isVisible();
        // Rejecting a dialog that is still open ends the blocking open() call, so the comparisons
        // after it run instead of the test hanging.
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
}

// Every row uses this finder: the active modal widget is whatever dialog or prompt open() put up,
// whatever its class.
QWidget *modal()
{
    return QApplication::activeModalWidget();
}

// What a row opens (modally, returning once it has closed) and what it then finds.
struct Opening {
    // Blocks until the dialog closes; the row's lambda stores what it learned in captured state.
    std::function<void()> open;
    // Called only after open() has returned; most rows return the shared result string here.
    std::function<QString()> outcome;
};

} // namespace

class TestEscape : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Escape presses each dialog's cancel or close button, and never the one
    // that ends the program: in the start-up data source dialog, whose
    // "閉じる" ends it, Escape does nothing.
    void escapeInEveryDialog_data()
    {
        // `dialog` is the map key used below, `stayedOpen` is whether the window was visible right
        // after Escape, and `outcome` is what the row's outcome function must return.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("stayedOpen");
        QTest::addColumn<QString>("outcome");
        // This is the only row expecting the window to stay: its close action ends the program, so
        // Escape must leave it alone.
        QTest::newRow("data source dialog at start-up") << u"frmDBsel start"_s << true << u"open"_s;
        QTest::newRow("data source dialog from the designer") << u"frmDBsel designer"_s << false << u"closed"_s;
        QTest::newRow("value detail dialog") << u"frmDetail"_s << false << u"no value"_s;
        QTest::newRow("aggregate dialog") << u"frmExtend"_s << false << u"closed"_s;
        QTest::newRow("converter settings") << u"frmProp"_s << false << u"closed"_s;
        QTest::newRow("condition file window") << u"frmRead"_s << false << u"nothing loaded"_s;
        QTest::newRow("folder creation") << u"frmDir"_s << false << u"closed"_s;
        QTest::newRow("statement view") << u"frmSQLEdit"_s << false << u"cancelled"_s;
        QTest::newRow("about window") << u"frmVer"_s << false << u"closed"_s;
        QTest::newRow("message box") << u"message"_s << false << u"closed"_s;
        QTest::newRow("question on closing") << u"question"_s << false << u"cancel"_s;
        QTest::newRow("file dialog") << u"file"_s << false << u"no file"_s;
        QTest::newRow("data source list") << u"data sources"_s << false << u"none"_s;
        QTest::newRow("login") << u"login"_s << false << u"none"_s;
    }
    void escapeInEveryDialog()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, stayedOpen);
        QFETCH(QString, outcome);
        // The temporary folder becomes the work folder, so dialogs that read or write files stay
        // inside it.
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        AppState app{prompts};
        app.settings.workFolder = dir.path() + u'/';
        // These are the Qt-backed message box, file, data source and login prompts, separate from
        // the scripted prompts the app state holds.
        QtPrompts qtPrompts(u"Torvel for ODBC"_s);
        // Built only for the frmDetail row, which is the only row that dereferences it.
        std::unique_ptr<ConnectedApp> db;
        DetailExchange exchange;

        std::map<QString, Opening> openings;
        using Outcome = DataSourceDialogModel::Outcome;
        // The ending lives in a shared_ptr so that both lambdas, copied into the map, see the
        // value that run() wrote.
        auto dataSourceDialog = [&](DataSourceDialog::Opener opener) {
            auto ended = std::make_shared<Outcome>(Outcome::Open);
            return Opening{[&app, opener, ended] { *ended = DataSourceDialog::run(app, opener, {}).outcome; },
                           [ended] {
                               // Any ending other than EndProgram or Closed reads "open". The
                               // start-up row expects that, since the timer's Rejected close is
                               // not the dialog's close action.
                               return *ended == Outcome::EndProgram ? u"program ended"_s
                                      : *ended == Outcome::Closed   ? u"closed"_s
                                                                    : u"open"_s;
                           }};
        };
        // Rows that only check closing return this unchanged; rows with a richer answer overwrite
        // it inside their open lambda.
        QString result = u"closed"_s;
        auto closed = [&result] { return result; };
        openings[u"frmDBsel start"_s] = dataSourceDialog(DataSourceDialog::Opener::StartUp);
        openings[u"frmDBsel designer"_s] = dataSourceDialog(DataSourceDialog::Opener::Designer);
        // Only the detail dialog needs a live connection, so only that row asks for the sqlite
        // backend.
        if (dialog == u"frmDetail"_s) {
            REQUIRE_BACKEND("sqlite");
            db = std::make_unique<ConnectedApp>(*backend);
        }
        openings[u"frmDetail"_s] = {[&] {
                                        QString box = u"kept"_s;
                                        DetailDialog::run(db->app, exchange,
                                                          sourceFor(db->app.odbc, u"売上"_s, u"日付"_s), box);
                                        // Example: if Escape leaves the box at "kept" and
                                        // resultText empty, the result is "no value"; any other
                                        // box text is reported as it stands.
                                        result = box == u"kept"_s && exchange.resultText.isEmpty() ? u"no value"_s
                                                                                                 : box;
                                    },
                                    closed};
        openings[u"frmExtend"_s] = {[&] {
                                        EntryList sel, selected;
                                        AggregateDialog::run(app, sel, selected);
                                    },
                                    closed};
        openings[u"frmProp"_s] = {[&] { ConverterDialog::run(app, dir.filePath(u"a.csv"_s), nullptr); }, closed};
        // Escape must leave load() returning false, which gives "nothing loaded".
        openings[u"frmRead"_s] = {[&] { result = ConditionFileDialog::load(app, nullptr) ? u"loaded"_s : u"nothing loaded"_s; },
                                  closed};
        openings[u"frmDir"_s] = {[&] {
                                     FolderDialog window(app);
                                     window.exec();
                                 },
                                 closed};
        openings[u"frmSQLEdit"_s] = {[&] {
                                         // A statement is set first so the dialog has text to
                                         // show. The outcome then reads cancelRequested, which
                                         // Escape must set to 1.
                                         app.statementText = u"SELECT 1"_s;
                                         StatementDialog window(app);
                                         window.exec();
                                     },
                                     [&] { return app.cancelRequested == 1 ? u"cancelled"_s : u"went on"_s; }};
        openings[u"frmVer"_s] = {[&] { VersionDialog::run(app, nullptr); }, closed};
        openings[u"message"_s] = {[&] { qtPrompts.showMessage(u"お知らせ"_s); }, closed};
        openings[u"question"_s] = {[&] {
                                       // Escape on a yes/no/cancel question must answer Cancel,
                                       // not No.
                                       const Answer answer = qtPrompts.askYesNoCancel(u"終了時に内容を保存しますか？"_s);
                                       result = answer == Answer::Cancel ? u"cancel"_s : u"answered"_s;
                                   },
                                   closed};
        openings[u"file"_s] = {[&] {
                                   FileDialogRequest request;
                                   request.title = u"ＣＳＶファイル名の指定"_s;
                                   request.initialPath = dir.filePath(u"a.csv"_s);
                                   // An empty path means no file was chosen.
                                   result = qtPrompts.chooseFile(request).isEmpty() ? u"no file"_s : u"a file"_s;
                               },
                               closed};
        openings[u"data sources"_s] = {[&] {
                                           // Offers one source; a false result means none was
                                           // chosen.
                                           result = qtPrompts.chooseDataSource({DataSourceInfo{u"Demo"_s, u"SQLite3"_s, false}})
                                                        ? u"chosen"_s
                                                        : u"none"_s;
                                       },
                                       closed};
        openings[u"login"_s] = {[&] {
                                    LoginRequest request;
                                    request.dataSource = u"Demo"_s;
                                    result = qtPrompts.askLogin(request) ? u"login"_s : u"none"_s;
                                },
                                closed};

        // std::map::at throws for a name that the table and the map do not share.
        const Opening &opening = openings.at(dialog);
        bool stayed = false;
        // Armed before open(), because open() does not return until the dialog closes; the timer
        // fires inside the dialog's loop.
        pressEscapeWhenUp(modal, stayed);
        opening.open();
        QCOMPARE(stayed, stayedOpen);
        QCOMPARE(opening.outcome(), outcome);
    }

    // The progress window shows without taking the focus; once the user
    // activates it, Escape there cancels the export as its button does, and
    // the window stays until the export ends.
    void escapeInTheProgressWindowCancels()
    {
        ScriptedPrompts prompts;
        AppState app{prompts};
        QWidget designer;
        designer.show();
        // A plain widget is activated first, so the check at 204 can show that the progress window
        // did not take activation from it.
        QApplication::setActiveWindow(&designer);
        QVERIFY(QTest::qWaitForWindowActive(&designer));
        ProgressWindow status(app);
        status.show();
        // This attribute is why the active window is still the other widget after show().
        QVERIFY(status.testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(QApplication::activeWindow(), &designer);
        // Activating the window here is done the way a user's click would do it.
        QApplication::setActiveWindow(&status);
        QTest::keyClick(status.focusWidget() ? status.focusWidget() : &status, Qt::Key_Escape);
        // One Escape raises the counter to exactly 1.
        QCOMPARE(app.cancelRequested, qint16(1));
        // Cancelling only records the request; the window stays until the export ends.
        QVERIFY(status.isVisible());
        status.unload();
    }
};

QTEST_MAIN(TestEscape)
#include "test_escape.moc"
