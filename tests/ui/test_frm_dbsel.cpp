/*
 * Tests the data source dialog: its fixed tool-window look, typing and Enter in the CSV field, and
 * the status line that Go fills for empty fields. It also checks how the close button, the
 * window's close, a browse-then-connect and the read button end the dialog. Each test builds a
 * Session whose ScriptedPrompts answer the dialog's prompts from queues. The test then either
 * shows the dialog active and drives it with key and mouse events, or runs it through execWith. In
 * the second case the actions happen inside exec(), so both exec()'s result and outcome() can be
 * checked.
 */
#include "core/app_state.h"
#include "core/session_connect.h"
#include "support/backends.h"
#include "support/scripted_prompts.h"
#include "support/widgets.h"
#include "ui/frm_dbsel.h"
#include "ui/window_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using Outcome = DataSourceDialogModel::Outcome;
using Opener = DataSourceDialogModel::Opener;
// Registering the enums lets them serve as QTest data columns read back with QFETCH.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Opener)

namespace {

// Members initialise in declaration order, so prompts exists before app takes it.
struct Session {
    ScriptedPrompts prompts;
    AppState app{prompts};
    // Odbc_Open runs before any dialog is built, so every test starts from an opened ODBC state.
    Session() { Odbc_Open(app.odbc, app.prompts); }
};

// Shown and active, so that focus and keys behave as for the user.
void showActive(FrmDBsel &dialog)
{
    dialog.show();
    // A failing QVERIFY here returns only from this helper; the calling test goes on.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// Runs the dialog modally, does `act` inside its loop, and gives the exec()
// result; -1 when the dialog did not close on its own.
int execWith(FrmDBsel &dialog, const std::function<void()> &act)
{
    // Queued with the dialog as context, so the action runs once exec() has started its loop.
    QTimer::singleShot(0, &dialog, act);
    // The guard ends a dialog that the action left open, so exec() returns -1 after ten seconds
    // instead of hanging.
    QTimer::singleShot(10000, &dialog, [&dialog] { dialog.done(-1); });
    return dialog.exec();
}

} // namespace

class TestFrmDBsel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsSettingsInFixedToolWindow()
    {
        Session s;
        s.app.settings.dataSourceName = QStringLiteral("売上データ");
        // The connection string is set, but the label checked below shows dataSourceName.
        s.app.settings.connectionString = QStringLiteral("DSN=売上;PWD=secret;");
        s.app.settings.csvFileName = QStringLiteral("/tmp/出力.csv");
        FrmDBsel dialog(s.app, Opener::StartUp, {});
        showActive(dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("ＯＤＢＣ名指定"));
        // The tool flag, no close-button hint, and equal minimum and maximum sizes together make a
        // fixed window with no close box asked for.
        QVERIFY(dialog.windowFlags() & Qt::Tool);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(child<QLabel>(&dialog, "lblODBCname")->text(), QStringLiteral("売上データ"));
        QCOMPARE(child<QLineEdit>(&dialog, "txtCsvname")->text(), QStringLiteral("/tmp/出力.csv"));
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
        FrmDBsel dialog(s.app, Opener::StartUp, {});
        showActive(dialog);
        auto *txtCsvname = child<QLineEdit>(&dialog, "txtCsvname");
        txtCsvname->setFocus(Qt::TabFocusReason);
        // QTRY_VERIFY polls, so the selection may come after further event processing.
        QTRY_VERIFY(txtCsvname->hasSelectedText()); // the whole text, ready to be typed over
        QCOMPARE(txtCsvname->palette().color(QPalette::Base), ui::kFocusYellow);
        // Typing replaces the selected old path, so only the new one remains.
        QTest::keyClicks(txtCsvname, QStringLiteral("/tmp/new.csv"));
        QCOMPARE(txtCsvname->text(), QStringLiteral("/tmp/new.csv"));
        // Enter keeps the text, moves focus to cmdGo, leaves the dialog open, and drops the yellow
        // focus colour.
        QTest::keyClick(txtCsvname, Qt::Key_Return);
        QCOMPARE(txtCsvname->text(), QStringLiteral("/tmp/new.csv"));
        QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&dialog, "cmdGo"));
        QCOMPARE(txtCsvname->palette().color(QPalette::Base), QColor(Qt::white));
        QVERIFY(dialog.isVisible());
    }

    void goWithEmptyFieldsShowsStatus()
    {
        Session s;
        FrmDBsel dialog(s.app, Opener::StartUp, {});
        showActive(dialog);
        auto *lblMsg = child<QLabel>(&dialog, "lblMsg");
        auto *txtCsvname = child<QLineEdit>(&dialog, "txtCsvname");
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdGo"), Qt::LeftButton);
        // With no connection string, Go asks for an ODBC name and moves focus to the browse
        // button.
        QCOMPARE(lblMsg->text(), QStringLiteral("ＯＤＢＣ名を指定してください"));
        QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&dialog, "cmdDbname"));
        QVERIFY(dialog.isVisible());

        // A second dialog is built after the connection string is set, so Go gets past the first
        // check and reaches the CSV name.
        s.app.settings.connectionString = QStringLiteral("DSN=x;");
        FrmDBsel second(s.app, Opener::StartUp, {});
        showActive(second);
        lblMsg = child<QLabel>(&second, "lblMsg");
        txtCsvname = child<QLineEdit>(&second, "txtCsvname");
        // A name of only spaces counts as empty.
        QTest::keyClicks(txtCsvname, QStringLiteral("   "));
        QTest::mouseClick(child<QPushButton>(&second, "cmdGo"), Qt::LeftButton);
        QCOMPARE(lblMsg->text(), QStringLiteral("ＣＳＶファイル名を指定してください"));
        QCOMPARE(QApplication::focusWidget(), txtCsvname);
        // Any typed key empties the status line; Enter does not.
        QTest::keyClick(txtCsvname, Qt::Key_Return);
        QCOMPARE(lblMsg->text(), QStringLiteral("ＣＳＶファイル名を指定してください"));
        QTest::keyClick(txtCsvname, Qt::Key_Backspace);
        QCOMPARE(lblMsg->text(), QString());
        // Both checks report in the label and never through a message box.
        QVERIFY(s.prompts.messages.isEmpty());
    }

    // On every opening the focus starts on "実行": Enter connects.
    void closingFromTheDesigner()
    {
        Session s;
        FrmDBsel dialog(s.app, Opener::Designer, {});
        showActive(dialog);
        QCOMPARE(QApplication::focusWidget(), child<QPushButton>(&dialog, "cmdGo"));
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdEnd"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        // From the designer, cmdEnd only closes: the ending is Closed, not EndProgram.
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
        FrmDBsel dialog(s.app, opener, {});
        bool closed = false;
        // close() must succeed and exec() must give Accepted, not the guard's -1. Only the ending
        // differs by opener.
        const int result = execWith(dialog, [&] { closed = dialog.close(); });
        QVERIFY(closed);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.outcome(), outcome);
    }

    void closeAtStartUpEndsProgram()
    {
        Session s;
        FrmDBsel dialog(s.app, Opener::StartUp, {});
        const int result = execWith(dialog, [&] { QTest::mouseClick(child<QPushButton>(&dialog, "cmdEnd"), Qt::LeftButton); });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.outcome(), Outcome::EndProgram);
    }

    void browseThenConnectCloses()
    {
        // Skipped when no backend is configured.
        const QList<Backend> backends = testBackends();
        if (backends.isEmpty())
            QSKIP(qPrintable(noBackendsMessage()));
        const Backend backend = backends.first();
        Session s;
        s.app.settings.csvFileName = QStringLiteral("/tmp/a.csv");
        FrmDBsel dialog(s.app, Opener::StartUp, {});
        // Queued before exec(): the data source prompt answers with the backend's DSN, and a login
        // is queued only when it has a password.
        s.prompts.dataSources.enqueue(backend.dsn);
        if (!backend.password.isEmpty())
            s.prompts.logins.enqueue(Login{backend.user, backend.password});
        // Inside exec(), browsing updates the label and keeps the dialog open; Go then connects
        // and closes it.
        const int result = execWith(dialog, [&] {
            QTest::mouseClick(child<QPushButton>(&dialog, "cmdDbname"), Qt::LeftButton);
            QCOMPARE(child<QLabel>(&dialog, "lblODBCname")->text(), backend.dsn);
            QVERIFY(dialog.isVisible());
            QTest::mouseClick(child<QPushButton>(&dialog, "cmdGo"), Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.outcome(), Outcome::Connected);
        QCOMPARE(s.app.odbc.connected, qint16(1));
        // Connecting leaves the CSV name set before the dialog opened unchanged.
        QCOMPARE(s.app.settings.csvFileName, QStringLiteral("/tmp/a.csv"));
        QVERIFY(s.prompts.messages.isEmpty());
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
        // The callback runs when cmdRead is pressed. Returning nullopt leaves the dialog open with
        // outcome Open; returning a design closes it with outcome Loaded and keeps the design in
        // result().
        FrmDBsel dialog(s.app, Opener::Designer, [&]() -> std::optional<LoadedDesign> {
            ++opened;
            if (!loaded)
                return std::nullopt; // the condition file window's close button
            return design;
        });
        showActive(dialog);
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdRead"), Qt::LeftButton);
        QCOMPARE(opened, 1);
        // The dialog is visible exactly when nothing was loaded.
        QCOMPARE(dialog.isVisible(), !loaded);
        QCOMPARE(dialog.outcome(), loaded ? Outcome::Loaded : Outcome::Open);
        QCOMPARE(bool(dialog.result().loaded), loaded);
        if (loaded) {
            QCOMPARE(dialog.result().loaded->design.tableName, QStringLiteral("売上"));
            // csvNameRefused reaches result() as the callback set it.
            QVERIFY(dialog.result().loaded->csvNameRefused);
        }
    }
};

QTEST_MAIN(TestFrmDBsel)
#include "test_frm_dbsel.moc"
