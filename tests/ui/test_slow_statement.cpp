// The designer against a server that takes its time: a PostgreSQL view that
// sleeps for 10 s before its one row. While the statement runs the window
// paints, the progress window's cancel ends the run, and the close box ends
// the program. The value list waits the same way, on a view held by a lock.
#include "core/app_state.h"
#include "core/ini_file.h"
#include "designer/create_csv.h"
#include "background/background_work.h"
#include "export/run_seams.h"
#include "support/connected_app.h"
#include "support/widgets.h"
#include "ui/detail_dialog.h"
#include "ui/designer_window.h"
#include "ui/statement_dialog.h"
#include "ui/progress_window.h"
#include "ui/qt_run_seams.h"
#include "designer/texts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The designer on its own connection, with the program's run windows and a
// view made for the test, picked with its column n selected; a second
// connection (probe) looks at the server meanwhile.
struct SlowDesigner {
    ConnectedApp probe;
    QString view = u"slow_view_%1"_s.arg(QCoreApplication::applicationPid());
    ConnectedApp connected;
    AppState &app = connected.app;
    QTemporaryDir dir;
    RunControl control;
    ProgressWindow progress{app};
    StatementDialog statementView{app};
    QtEventPump events;
    DBusScreenSaver screenSaver{QDBusConnection(u"none"_s)};
    RunSeams seams{progress, events, screenSaver, statementView, &control};
    SettingsFile settingsFile{dir.filePath(u"torvelo.ini"_s)};
    std::unique_ptr<DesignerWindow> designer;
    QStringList views{view};

    SlowDesigner(const Backend &backend, const QString &viewBody) : probe(backend), connected(backend)
    {
        probe.exec(u"CREATE OR REPLACE VIEW %1 AS %2"_s.arg(view, viewBody));
        progress.cancelThrough(&control);
        designer = std::make_unique<DesignerWindow>(app, settingsFile, seams, DesignerWindows{});
        designer->show();
        designer->firstActivation();
        DesignerModel &d = designer->model();
        pickTableNamed(d, view);
        const EntryList &columns = d.conditions[0].cmbSitem.entries;
        d.lstSelected.append({u"n"_s, columns.value(entryIndex(columns, u"n"_s)).typeCode, false});
        d.txtName = dir.filePath(u"out.csv"_s);
        d.chkSql = false;
        d.chkHeader = true;
        designer->render();
    }
    ~SlowDesigner()
    {
        designer.reset();
        // A connection the run left to the driver still reads the view, in
        // a transaction that never ends: the test's server ends it.
        for (const QString &v : std::as_const(views)) {
            probe.value(u"SELECT count(pg_terminate_backend(pid)) FROM pg_locks WHERE relation = '%1'::regclass "
                        u"AND pid <> pg_backend_pid()"_s.arg(v));
            probe.exec(u"DROP VIEW IF EXISTS "_s + v);
        }
    }
    // Picks another view, made for the test, with its column n selected, to
    // write into another file.
    void pick(const QString &name, const QString &viewBody, const QString &fileName)
    {
        probe.exec(u"CREATE OR REPLACE VIEW %1 AS %2"_s.arg(name, viewBody));
        views << name;
        DesignerModel &d = designer->model();
        pickTableNamed(d, name);
        const EntryList &columns = d.conditions[0].cmbSitem.entries;
        d.lstSelected = {{u"n"_s, columns.value(entryIndex(columns, u"n"_s)).typeCode, false}};
        d.txtName = dir.filePath(fileName);
        designer->render();
    }
    void clickCancel() { QTest::mouseClick(progress.findChild<QPushButton *>(u"cmdCancel"_s), Qt::LeftButton); }
    void create() { QTest::mouseClick(designer->findChild<QPushButton *>(u"cmdSql"_s), Qt::LeftButton); }
};

} // namespace

class TestSlowStatement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whileTheServerWorks_data()
    {
        QTest::addColumn<bool>("closeBox"); // the user's way out: the close box, or the progress window's cancel
        QTest::newRow("cancel") << false;
        QTest::newRow("close box") << true;
    }
    void whileTheServerWorks()
    {
        QFETCH(bool, closeBox);
        REQUIRE_BACKEND("postgresql");
        SlowDesigner run(*backend, u"SELECT 1 AS n FROM pg_sleep(10)"_s);
        DesignerWindow *designer = run.designer.get();
        DesignerModel &d = designer->model();

        // Once the server runs the statement, the window is asked to paint;
        // once it has painted, the user leaves.
        PaintCounter painted(designer);
        bool running = false;
        int paintsBefore = 0;
        bool paintedWhileRunning = false;
        bool closeRefused = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (!running) {
                running = run.probe.value(u"SELECT count(*) FROM pg_stat_activity WHERE state = 'active' "
                                          u"AND query LIKE '%%1%' AND pid <> pg_backend_pid()"_s.arg(run.view)) == u"1"_s;
                if (running) {
                    paintsBefore = painted.paints;
                    designer->update();
                }
                return;
            }
            if (paintedWhileRunning || painted.paints == paintsBefore)
                return;
            paintedWhileRunning = true;
            user.stop();
            if (closeBox)
                closeRefused = !designer->close();
            else
                run.clickCancel();
        });
        user.start(20);
        run.create();

        QVERIFY(paintedWhileRunning);
        QVERIFY(!run.progress.isVisible());
        QVERIFY2(run.connected.prompts.messages.isEmpty(), qPrintable(run.connected.prompts.messages.join(u'|')));
        if (closeBox) {
            // The close box waited for the run to stop, then unloaded the
            // designer as it always does: its connection is closed, nothing
            // asked, no settings written. The program's last window is gone,
            // and with it the program.
            QVERIFY(closeRefused);
            QVERIFY(!designer->isVisible());
            QVERIFY(!run.app.odbc.isOpen());
            QVERIFY(!QFile::exists(run.dir.filePath(u"torvelo.ini"_s)));
        } else {
            QVERIFY(designer->isVisible());
            QCOMPARE(d.lblMsg, texts::csvStopped().arg(0));
            // The connection still serves the designer.
            d.refreshTables();
            QVERIFY(!d.tables.isEmpty());
        }
    }

    // The value list of a column whose view waits for a lock the test holds.
    // While the server waits the dialog paints and the busy pointer shows;
    // then the test either lets the view go (the values come, and a pick
    // hands one back) or closes the dialog (the reading stops, nothing is
    // told, and the connection still serves the designer).
    void valueListWhileTheServerWorks_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("closeButton"); // 閉じる rather than the close box
        QTest::newRow("values come") << false << false;
        QTest::newRow("close box") << true << false;
        QTest::newRow("close button") << true << true;
    }
    void valueListWhileTheServerWorks()
    {
        QFETCH(bool, closeBox);
        QFETCH(bool, closeButton);
        REQUIRE_BACKEND("postgresql");
        ConnectedApp probe(*backend);
        ConnectedApp connected(*backend);
        const qint64 pid = QCoreApplication::applicationPid();
        const QString view = u"slow_values_%1"_s.arg(pid);
        const QString lockKey = QString::number(0x7e11000000LL + pid);
        probe.exec(u"CREATE OR REPLACE VIEW %1 AS SELECT v FROM (VALUES ('りんご'), ('みかん')) AS t(v) "
                   u"WHERE pg_advisory_xact_lock_shared(%2)::text = ''"_s.arg(view, lockKey));
        probe.value(u"SELECT pg_advisory_lock(%1)"_s.arg(lockKey));
        // Whatever the run leaves behind, the view goes: a connection left
        // to the driver would hold it in a transaction that never ends.
        const auto dropView = qScopeGuard([&] {
            probe.value(u"SELECT pg_advisory_unlock_all()"_s);
            probe.value(u"SELECT count(pg_terminate_backend(pid)) FROM pg_locks WHERE relation = '%1'::regclass "
                        u"AND pid <> pg_backend_pid()"_s.arg(view));
            probe.exec(u"DROP VIEW IF EXISTS "_s + view);
        });
        const QString waiting = u"SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND wait_event_type = 'Lock' "
                                u"AND query LIKE '%%1%' AND pid <> pg_backend_pid()"_s.arg(view);

        RunControl control;
        DetailExchange exchange;
        QString box = u"before"_s;
        const DetailSource source = sourceFor(connected.app.odbc, view, u"v"_s);

        enum class Stage { Waiting, Painting, Busy, Listing, Done } stage = Stage::Waiting;
        std::unique_ptr<PaintCounter> painted;
        int paintsBefore = 0;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<DetailDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            switch (stage) {
            case Stage::Waiting:
                if (probe.value(waiting) != u"1"_s)
                    return;
                // The controls show the chosen source, the list, while it loads.
                QVERIFY(child<QRadioButton>(dialog, "optSel0")->isChecked());
                QVERIFY(!child<QLineEdit>(dialog, "txtNum")->isEnabled());
                QVERIFY(!child<QComboBox>(dialog, "cmbTani")->isEnabled());
                painted = std::make_unique<PaintCounter>(dialog);
                paintsBefore = painted->paints;
                dialog->update();
                stage = Stage::Painting;
                return;
            case Stage::Painting:
                if (painted->paints > paintsBefore)
                    stage = Stage::Busy;
                return;
            case Stage::Busy:
                if (!QGuiApplication::overrideCursor() || QGuiApplication::overrideCursor()->shape() != Qt::WaitCursor)
                    return;
                if (closeBox) {
                    stage = Stage::Done;
                    user.stop();
                    if (closeButton)
                        QTest::mouseClick(child<QPushButton>(dialog, "cmdCan"), Qt::LeftButton);
                    else
                        dialog->close();
                    return;
                }
                probe.value(u"SELECT pg_advisory_unlock(%1)"_s.arg(lockKey));
                stage = Stage::Listing;
                return;
            case Stage::Listing: {
                auto *list = child<QListWidget>(dialog, "lstData");
                const QList<QListWidgetItem *> found = list->findItems(u"りんご"_s, Qt::MatchExactly);
                if (found.isEmpty() || control.busy())
                    return;
                stage = Stage::Done;
                user.stop();
                QCOMPARE(list->count(), 2);
                clickItem(list, list->row(found.first()), true);
                return;
            }
            case Stage::Done:
                return;
            }
        });
        user.start(20);
        const bool chosen = DetailDialog::run(connected.app, exchange, source, box, nullptr, &control);
        user.stop();
        probe.value(u"SELECT pg_advisory_unlock_all()"_s);

        QCOMPARE(int(stage), int(Stage::Done));
        QVERIFY2(connected.prompts.messages.isEmpty(), qPrintable(connected.prompts.messages.join(u'|')));
        QVERIFY(!control.busy());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        if (closeBox) {
            QVERIFY(!chosen);
            QCOMPARE(box, u"before"_s);
            // The server no longer works for the closed dialog.
            QCOMPARE(probe.value(waiting), u"0"_s);
        } else {
            QVERIFY(chosen);
            QCOMPARE(box, u"'りんご'"_s);
        }
        // The connection still serves the designer.
        QCOMPARE(connected.value(u"SELECT count(*) FROM "_s + view), u"2"_s);
    }

    // A cancel while psqlODBC fetches a block of a server cursor: the driver
    // does not stop, the run leaves it there with its connection, the file
    // keeps the rows counted as whole lines, and the designer connects again.
    // When the driver comes back, the run it was left by writes nothing more.
    void cancelWhileTheDriverFetches()
    {
        REQUIRE_BACKEND("postgresql");
        SlowDesigner run(*backend, u"SELECT g AS n, pg_sleep(0.002)::text AS s FROM generate_series(1, 100000) AS g"_s);
        DesignerModel &d = run.designer->model();
        const QString pidQuery = u"SELECT pg_backend_pid()"_s;
        const QString leftBackend = run.connected.value(pidQuery);
        auto *counter = run.progress.findChild<QLabel *>(u"lblCount"_s);
        // The data source reads 1000 rows a block: once they are counted, the
        // run waits for the next block.
        const int kBlock = 1000;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (counter->text().toInt() < kBlock)
                return;
            user.stop();
            run.clickCancel();
        });
        user.start(20);
        run.create();

        QVERIFY(!user.isActive());
        QVERIFY2(run.connected.prompts.messages.isEmpty(), qPrintable(run.connected.prompts.messages.join(u'|')));
        // The rows counted are the rows in the file, as whole lines, however
        // far the driver got before it was left.
        const int rows = counter->text().toInt();
        QVERIFY(rows >= kBlock);
        QCOMPARE(d.lblMsg, texts::csvStopped().arg(rows));
        QFile csv(d.txtName);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        QCOMPARE(bytes.count("\r\n"), qsizetype(rows + 1));
        QVERIFY(bytes.endsWith("\r\n" + QByteArray::number(rows) + "\r\n"));
        d.refreshTables();
        QVERIFY(!d.tables.isEmpty());

        // The designer talks to the server through a new connection; the one
        // left behind was not closed under the driver, whose fetch goes on
        // until the block has come. Then the left run's worker gives it back
        // to the server, and nothing else.
        // When the server answers the cancel within the wait (the block's
        // FETCH is cancelled, not finished), the connection is kept instead,
        // and nothing is left behind to give back.
        if (run.connected.value(pidQuery) != leftBackend) {
            const QString leftThere = u"SELECT count(*) FROM pg_stat_activity WHERE pid = %1"_s.arg(leftBackend);
            QTRY_COMPARE_WITH_TIMEOUT(run.probe.value(leftThere), u"0"_s, 120000);
        }

        // The left run's driver call has returned. A whole export later the
        // file is as the cancel left it and nothing else lies beside it: the
        // left run neither wrote nor renamed a file.
        run.pick(u"quick_view_%1"_s.arg(QCoreApplication::applicationPid()), u"SELECT 1 AS n"_s, u"after.csv"_s);
        run.create();
        QCOMPARE(d.lblMsg, texts::csvWritten().arg(u"1"_s, run.dir.filePath(u"after.csv"_s)));
        QFile again(run.dir.filePath(u"out.csv"_s));
        QVERIFY(again.open(QIODevice::ReadOnly)); // by its name: a rename would put another file there
        QCOMPARE(again.readAll(), bytes);
        QCOMPARE(QDir(run.dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 QStringList({u"after.csv"_s, u"out.csv"_s}));
    }
};

QTEST_MAIN(TestSlowStatement)
#include "test_slow_statement.moc"
