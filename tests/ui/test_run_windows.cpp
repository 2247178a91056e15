/*
 * Tests for the export's run windows: the progress window, the statement window, the about window,
 * and the screen saver inhibition over D-Bus. Each slot builds an AppState over scripted prompts,
 * drives the widgets with synthetic events or QTest clicks, and then checks titles, flags, labels,
 * cursor overrides and the state left in AppState. Modal dialogs are driven from callbacks passed
 * to whenShown before the blocking call that shows them. The export test runs a real ExportJob
 * against sqlite through RunSeams, with a timer acting as the user. The screen saver tests use an
 * unreachable bus, and a private dbus-daemon hosting a service on its own thread.
 */
#include "common/version.h"
#include "core/app_state.h"
#include "export/csv_export.h"
#include "background/background_work.h"
#include "export/export_job.h"
#include "support/backends.h"
#include "support/connected_app.h"
#include "support/modal.h"
#include "support/scripted_prompts.h"
#include "support/widgets.h"
#include "ui/statement_dialog.h"
#include "ui/progress_window.h"
#include "ui/version_dialog.h"
#include "ui/qt_run_seams.h"
#include "ui/window_helpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Synthesises a button-less mouse move at a window-local point and maps it to a global position,
// so that hover tracking reacts without a real pointer.
void sendMove(QWidget *window, QPoint position)
{
    QMouseEvent move(QEvent::MouseMove, position, window->mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers synchronously, so the caller can check the hint label on the very next
    // line.
    QApplication::sendEvent(window, &move);
}

// What the desktop's document starter was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // URLs are kept in arrival order; aboutWindow compares the whole list, so the order of clicks
    // matters.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

// The desktop's screen saver service as it answers on the bus; it lives in a
// thread of its own, so that the caller may wait for its answers.
class ScreenSaverService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Returns the last cookie handed out, or 0 until Inhibit is called. It locks because the slots
    // run on the service thread while the test reads from the main thread.
    uint inhibited() const
    {
        QMutexLocker lock(&m_mutex);
        return m_inhibited;
    }
    QList<uint> released() const
    {
        QMutexLocker lock(&m_mutex);
        return m_released;
    }
public Q_SLOTS:
    // Ignores both arguments and always answers the fixed cookie 4711, recording it so the test
    // can compare both sides against that value.
    uint Inhibit(const QString &, const QString &)
    {
        QMutexLocker lock(&m_mutex);
        return m_inhibited = 4711;
    }
    // Every release is appended, duplicates included, so a second UnInhibit of 4711 shows up as a
    // second entry.
    void UnInhibit(uint cookie)
    {
        QMutexLocker lock(&m_mutex);
        m_released << cookie;
    }

private:
    // Mutable so that the const getters can lock it.
    mutable QMutex m_mutex;
    uint m_inhibited = 0;
    QList<uint> m_released;
};

} // namespace

class TestRunWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void progressWindow()
    {
        ScriptedPrompts prompts;
        AppState app(prompts);
        ProgressWindow status(app);
        status.show();
        QVERIFY(status.isVisible());
        QCOMPARE(status.windowTitle(), u"ＣＳＶファイル作成状況"_s);
        // The window stays on top, has no close button, does not take focus when shown, and has a
        // fixed size because its minimum equals its maximum.
        QVERIFY(status.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(status.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(status.testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(status.minimumSize(), status.maximumSize());
        QCOMPARE(child<QLabel>(&status, "lblCount")->text(), u"0"_s);
        QCOMPARE(child<QLabel>(&status, "Label1")->text(), u"件処理中．．．"_s);
        auto *cancel = child<QPushButton>(&status, "cmdCancel");
        QCOMPARE(cancel->text(), u"キャンセル"_s);

        // The opener's hourglass covers everything but the cancel button.
        QCOMPARE(status.cursor().shape(), Qt::WaitCursor);
        // Mirrors the wait cursor the opener sets. Entering the cancel button must turn the
        // override into an arrow, and leaving must bring back the wait cursor. The single restore
        // at the end must then empty the stack, so the enter and leave handling has to stay
        // balanced.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), cancel->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(cancel, &enter);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(cancel, &leave);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QGuiApplication::restoreOverrideCursor();
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

        // A click only records the cancel and leaves the window visible; hiding it is left to
        // unload.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(app.cancelRequested, qint16(1));
        QVERIFY(status.isVisible());

        // After 30000 updates and an unload, the label keeps the last count while hidden, and
        // showing the window again resets it to 0.
        for (qint32 rows = 1; rows <= 30000; ++rows)
            status.setCount(rows);
        status.unload();
        QVERIFY(!status.isVisible());
        QCOMPARE(child<QLabel>(&status, "lblCount")->text(), u"30000"_s);

        // The next export starts from zero.
        status.show();
        QCOMPARE(child<QLabel>(&status, "lblCount")->text(), u"0"_s);
        status.unload();
    }

    // A real export through the program's own seams: the cancel button works
    // through the event pump, or on a run in the background through its
    // control, and the counter ends on the rows written.
    void exportThroughTheWindows_data()
    {
        QTest::addColumn<int>("cancelAt"); // the counter at which the user presses cancel; 0: never
        QTest::addColumn<qint16>("result");
        QTest::addColumn<bool>("background"); // on a worker thread, as the designer runs it
        QTest::newRow("to the end") << 0 << qint16(0) << false;
        QTest::newRow("cancelled") << 2000 << qint16(9) << false;
        QTest::newRow("to the end, in the background") << 0 << qint16(0) << true;
        QTest::newRow("cancelled, in the background") << 2000 << qint16(9) << true;
    }
    void exportThroughTheWindows()
    {
        QFETCH(int, cancelAt);
        QFETCH(qint16, result);
        QFETCH(bool, background);
        REQUIRE_BACKEND("sqlite");
        ConnectedApp connected(*backend);
        AppState &app = connected.app;
        QTemporaryDir dir;

        // Enough rows that the export cannot end before the user's click lands,
        // however fast it runs; a cancelled run stops long before the end.
        const int kRows = cancelAt > 0 ? 5'000'000 : 50'000;
        ProgressWindow status(app);
        StatementDialog statementView(app);
        QtEventPump events;
        // No connection under this name is ever opened, so the saver has no bus, as in
        // screenSaverWithoutABus.
        DBusScreenSaver screenSaver(QDBusConnection(u"none"_s));
        RunControl control;
        status.cancelThrough(&control);
        // The control reaches the seams only for background runs. Foreground runs rely on the
        // event pump delivering the click that sets app.cancelRequested.
        RunSeams seams{status, events, screenSaver, statementView, background ? &control : nullptr};
        auto *counter = child<QLabel>(&status, "lblCount");
        QTimer user;
        // Runs every millisecond on the GUI thread and clicks cancel once the counter reaches
        // cancelAt. The cancelRequested check stops repeated clicks, and the status context drops
        // the connection together with the window.
        QObject::connect(&user, &QTimer::timeout, &status, [&] {
            if (cancelAt > 0 && counter->text().toInt() >= cancelAt && app.cancelRequested == 0)
                QTest::mouseClick(child<QPushButton>(&status, "cmdCancel"), Qt::LeftButton);
        });
        user.start(1);

        ExportRequest request;
        // A recursive CTE that yields 1..kRows in a single column x, so the row count is known
        // exactly.
        request.statement = u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) SELECT x FROM n"_s.arg(kRows);
        request.fileName = dir.filePath(u"out.csv"_s);
        request.items = {ListEntry{u"x"_s, 4}};
        // Without a header, the number of CRLFs in the file equals the number of rows.
        request.writeHeader = false;
        const ExportResult exported = ExportJob(app, request).run(seams);

        // Any prompt shown during the run fails the test, and the failure message lists every
        // prompt.
        QVERIFY2(connected.prompts.messages.isEmpty(), qPrintable(connected.prompts.messages.join(u'|')));
        QCOMPARE(exported.result, result);
        if (cancelAt > 0)
            QVERIFY2(exported.rows >= cancelAt && exported.rows < kRows, qPrintable(QString::number(exported.rows)));
        else
            QCOMPARE(exported.rows, kRows);
        QVERIFY(!status.isVisible());
        QCOMPARE(counter->text(), QString::number(exported.rows));
        QFile csv(request.fileName);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Every row ends in CRLF, so a full run of 50,000 rows gives 50,000 line ends.
        QCOMPARE(csv.readAll().count("\r\n"), qsizetype(exported.rows));
    }

    void statementWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<bool>("textKept");
        QTest::addColumn<qint16>("cancel");
        // The statement carries tag-like text and a doubled space, and the label must hold it
        // unchanged.
        const QString statement = u"SELECT CODE,SUM(PRICE) AS 売上  FROM SALES WHERE NAME < '<b>'"_s;
        // Copying puts the statement on the clipboard and keeps it. 継続 leaves the clipboard alone
        // and clears the statement. ｷｬﾝｾﾙ also clears it and sets cancelRequested to 1.
        QTest::newRow("クリップボードにコピー") << u"cmdOk"_s << statement << true << qint16(0);
        QTest::newRow("継続") << u"cmdCan"_s << u"before"_s << false << qint16(0);
        QTest::newRow("ｷｬﾝｾﾙ") << u"cmdCancel"_s << u"before"_s << false << qint16(1);
    }
    void statementWindow()
    {
        QFETCH(QString, button);
        QFETCH(QString, clipboard);
        QFETCH(bool, textKept);
        QFETCH(qint16, cancel);
        ScriptedPrompts prompts;
        AppState app(prompts);
        const QString statement = u"SELECT CODE,SUM(PRICE) AS 売上  FROM SALES WHERE NAME < '<b>'"_s;
        app.statementText = statement;
        // Seeding the clipboard with a known text shows whether a button wrote to it when it
        // should not have.
        QGuiApplication::clipboard()->setText(u"before"_s);
        StatementDialog view(app);
        // The dialog must show an arrow while it is open and bring back this wait cursor after it
        // closes.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor); // as the run has it
        // showModal blocks, so the checks and the click are registered in advance and run inside
        // the dialog's loop.
        whenShown<StatementDialog>([&](StatementDialog *window) {
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
            QCOMPARE(window->windowTitle(), u"ＳＱＬ編集画面"_s);
            QVERIFY(window->windowFlags() & Qt::Tool);
            QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
            QCOMPARE(window->minimumSize(), window->maximumSize());
            QCOMPARE(child<QLabel>(window, "lblSql")->text(), statement);
            QCOMPARE(child<QPushButton>(window, "cmdOk")->text(), u"クリップボードにコピー"_s);
            QCOMPARE(child<QPushButton>(window, "cmdCan")->text(), u"継続"_s);
            QCOMPARE(child<QPushButton>(window, "cmdCancel")->text(), u"ｷｬﾝｾﾙ"_s);
            click(window, qPrintable(button));
        });
        view.showModal();
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QGuiApplication::restoreOverrideCursor();
        QVERIFY(!view.isVisible());
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        QCOMPARE(app.statementText, textKept ? statement : QString());
        QCOMPARE(app.cancelRequested, cancel);
    }

    // A close box that the window manager shows anyway is the window's own
    // way out: the progress window's cancel, the statement window's ｷｬﾝｾﾙ,
    // the about window's 閉じる.
    void closeBoxes()
    {
        ScriptedPrompts prompts;
        AppState app(prompts);
        ProgressWindow status(app);
        status.show();
        // The close is refused, yet it counts as a cancel, just like the button.
        QVERIFY(!status.close()); // the export unloads it once it sees the cancel
        QVERIFY(status.isVisible());
        QCOMPARE(app.cancelRequested, qint16(1));
        status.unload();

        app.cancelRequested = 0;
        app.statementText = u"SELECT 1"_s;
        StatementDialog view(app);
        bool closed = false;
        // The flag is set only when the close was accepted and the dialog is actually hidden.
        whenShown<StatementDialog>([&](StatementDialog *window) { closed = window->close() && !window->isVisible(); });
        view.showModal();
        QVERIFY(closed);
        QCOMPARE(app.cancelRequested, qint16(1));
        QCOMPARE(app.statementText, QString());

        closed = false;
        whenShown<VersionDialog>([&](VersionDialog *window) { closed = window->close() && !window->isVisible(); });
        VersionDialog::run(app, nullptr);
        QVERIFY(closed);
    }

    void aboutWindow()
    {
        ScriptedPrompts prompts;
        AppState app(prompts);
        app.productTitle = u"Torvel for ODBC"_s;
        // A parent widget with an icon is passed to the dialog; imgApp is checked only for having
        // a pixmap.
        QWidget designer;
        QPixmap icon(32, 32);
        icon.fill(Qt::red);
        designer.setWindowIcon(QIcon(icon));
        UrlRecorder recorder;
        // Routes https and mailto links to the recorder instead of the desktop, so that the clicks
        // can be observed.
        QDesktopServices::setUrlHandler(u"https"_s, &recorder, "open");
        QDesktopServices::setUrlHandler(u"mailto"_s, &recorder, "open");

        whenShown<VersionDialog>([&](VersionDialog *window) {
            QCOMPARE(window->windowTitle(), u"バージョン情報"_s);
            QVERIFY(window->windowFlags() & Qt::Tool);
            QCOMPARE(window->minimumSize(), window->maximumSize());
            QCOMPARE(child<QLabel>(window, "lblName")->text(), u"Torvel for ODBC"_s);
            QCOMPARE(child<QLabel>(window, "lblVer")->text(), u"2.1.813"_s);
            QCOMPARE(version::VersionText(), u"Ver.2.1"_s);
            QVERIFY(!child<QLabel>(window, "imgApp")->pixmap().isNull());
            auto *url = child<QPushButton>(window, "cmdURL");
            auto *mail = child<QPushButton>(window, "cmdMail");
            auto *end = child<QPushButton>(window, "cmdEnd");
            QCOMPARE(url->text(), u"Home Page"_s);
            QCOMPARE(mail->text(), u"E-mail"_s);
            QCOMPARE(end->text(), u"閉じる"_s);
            QVERIFY(end->isDefault());

            auto *hint = child<QLabel>(window, "lblMsg");
            // Hovering each link button puts its target in lblMsg, and moving to a corner away
            // from the buttons clears it.
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), url->mapToGlobal(QPointF(2, 2)));
            QApplication::sendEvent(url, &enter);
            QCOMPARE(hint->text(), u"https://torvel-odbc.example.org/"_s);
            sendMove(window, mail->geometry().center());
            QCOMPARE(hint->text(), u"mailto:support@torvel-odbc.example.org"_s);
            sendMove(window, QPoint(window->width() - 2, 2));
            QCOMPARE(hint->text(), QString());

            click(window, "cmdURL");
            click(window, "cmdMail");
            // The link buttons leave the dialog open, and Return triggers the default button 閉じる,
            // which ends run().
            QVERIFY(window->isVisible());
            QTest::keyClick(window, Qt::Key_Return);
        });
        VersionDialog::run(app, &designer);
        // The handlers are removed before the comparison, so a failed check does not leave them
        // installed.
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"mailto"_s);
        QCOMPARE(recorder.opened, (QList<QUrl>{QUrl(u"https://torvel-odbc.example.org/"_s),
                                              QUrl(u"mailto:support@torvel-odbc.example.org"_s)}));
    }

    void screenSaverWithoutABus()
    {
        // The bus path does not exist, so the connection fails. Neither call may then report an
        // inhibition.
        DBusScreenSaver saver(QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"nobus"_s));
        saver.setActive(false);
        QVERIFY(!saver.inhibited());
        saver.setActive(true);
        QVERIFY(!saver.inhibited());
    }

    // On a real message bus, against a service that answers as the desktop's does.
    void screenSaverInhibitsAndReleases()
    {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QTemporaryDir dir;
        QProcess bus;
        // Starts a private session bus in the temporary directory; with --print-address=1 the
        // daemon writes its address as the first line on stdout.
        bus.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s,
                           u"--address=unix:dir="_s + dir.path()});
        QVERIFY(bus.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        // The guard stops the daemon on every exit, including an early return from a failed
        // QVERIFY.
        const auto stopBus = qScopeGuard([&bus] {
            bus.terminate();
            bus.waitForFinished(5000);
        });

        // The program's bus calls wait for answers on the main thread, so the service needs its
        // own event loop to reply. deleteLater on finished deletes it on that thread.
        QThread serviceThread;
        auto *service = new ScreenSaverService;
        service->moveToThread(&serviceThread);
        QObject::connect(&serviceThread, &QThread::finished, service, &QObject::deleteLater);
        serviceThread.start();
        // Declared after stopBus, so it is destroyed first: the service thread ends before the
        // daemon is terminated.
        const auto stopService = qScopeGuard([&serviceThread] {
            serviceThread.quit();
            serviceThread.wait();
        });
        QDBusConnection serviceBus = QDBusConnection::connectToBus(address, u"service"_s);
        QVERIFY(serviceBus.isConnected());
        QVERIFY(serviceBus.registerObject(u"/org/freedesktop/ScreenSaver"_s, service, QDBusConnection::ExportAllSlots));
        QVERIFY(serviceBus.registerService(u"org.freedesktop.ScreenSaver"_s));

        {
            DBusScreenSaver saver(QDBusConnection::connectToBus(address, u"program"_s));
            saver.setActive(false);
            // Turning the saver off inhibits it and stores the cookie the service returned.
            QVERIFY(saver.inhibited());
            QCOMPARE(service->inhibited(), 4711u);
            saver.setActive(false); // already off: no second inhibition
            saver.setActive(true);
            QVERIFY(!saver.inhibited());
            // The release can arrive after the call returns, so QTRY polls until the service has
            // recorded it.
            QTRY_COMPARE(service->released(), QList<uint>{4711u});

            // An export that ends the program's life with the saver off still lets it go.
            saver.setActive(false);
        }
        QTRY_COMPARE(service->released(), (QList<uint>{4711u, 4711u}));
        // Dropping the named connections frees their names for later runs in the same process.
        QDBusConnection::disconnectFromBus(u"program"_s);
        QDBusConnection::disconnectFromBus(u"service"_s);
    }
};

// QTEST_MAIN creates the application and runs each private slot. The moc include is needed because
// the Q_OBJECT classes are defined in this .cpp.
QTEST_MAIN(TestRunWindows)
#include "test_run_windows.moc"
