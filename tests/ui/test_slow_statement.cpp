// The designer against a server that takes its time: a PostgreSQL view that
// sleeps for 10 s before its one row. While the statement runs the window
// paints, the progress window's cancel ends the run, and the close box ends
// the program.
#include "core/app_state.h"
#include "core/ini_file.h"
#include "designer/create_csv.h"
#include "export/background_work.h"
#include "export/run_seams.h"
#include "support/connected_app.h"
#include "ui/frm_excel.h"
#include "ui/frm_sql_edit.h"
#include "ui/frm_status.h"
#include "ui/qt_run_seams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Counts the paint events a widget handles.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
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
        ConnectedApp probe(*backend);
        const QString view = u"slow_view_%1"_s.arg(QCoreApplication::applicationPid());
        probe.exec(u"CREATE OR REPLACE VIEW %1 AS SELECT 1 AS n FROM pg_sleep(10)"_s.arg(view));
        struct DropView {
            ConnectedApp &probe;
            QString view;
            ~DropView() { probe.exec(u"DROP VIEW IF EXISTS "_s + view); }
        } dropView{probe, view};

        ConnectedApp connected(*backend);
        AppState &app = connected.app;
        QTemporaryDir dir;
        RunControl control;
        FrmStatus progress(app);
        progress.cancelThrough(&control);
        FrmSQLEdit statementView(app);
        QtEventPump events;
        DBusScreenSaver screenSaver(QDBusConnection(u"none"_s));
        RunSeams seams{progress, events, screenSaver, statementView, &control};
        const SettingsFile settingsFile(dir.filePath(u"torvelo.ini"_s));
        auto designer = std::make_unique<FrmExcel>(app, settingsFile, seams, DesignerWindows{});
        designer->show();
        designer->firstActivation();
        QVERIFY(QTest::qWaitForWindowExposed(designer.get()));
        DesignerModel &d = designer->model();
        pickTableNamed(d, view);
        const EntryList &columns = d.conditions[0].cmbSitem.entries;
        d.lstSelected.append({u"n"_s, columns.value(entryIndex(columns, u"n"_s)).typeCode, false});
        d.txtName = dir.filePath(u"out.csv"_s);
        d.chkSql = false;
        designer->render();

        // Once the server runs the statement, the window is asked to paint;
        // once it has painted, the user leaves.
        PaintCounter painted(designer.get());
        bool running = false;
        int paintsBefore = 0;
        bool paintedWhileRunning = false;
        bool closeRefused = false;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (!running) {
                running = probe.value(u"SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND query LIKE '%%1%' "
                                      u"AND pid <> pg_backend_pid()"_s.arg(view)) == u"1"_s;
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
                QTest::mouseClick(progress.findChild<QPushButton *>(u"cmdCancel"_s), Qt::LeftButton);
        });
        user.start(20);
        QTest::mouseClick(designer->findChild<QPushButton *>(u"cmdSql"_s), Qt::LeftButton);

        QVERIFY(paintedWhileRunning);
        QVERIFY(!progress.isVisible());
        QVERIFY2(connected.prompts.messages.isEmpty(), qPrintable(connected.prompts.messages.join(u'|')));
        if (closeBox) {
            // The close box waited for the run to stop, then unloaded the
            // designer as it always does: its connection is closed, nothing
            // asked, no settings written. The program's last window is gone,
            // and with it the program.
            QVERIFY(closeRefused);
            QVERIFY(!designer->isVisible());
            QVERIFY(!app.odbc.connHandle);
            QVERIFY(!QFile::exists(dir.filePath(u"torvelo.ini"_s)));
        } else {
            QVERIFY(designer->isVisible());
            QCOMPARE(d.lblMsg, run_texts::kStopped.arg(0));
            // The connection still serves the designer.
            d.Table_Refresh();
            QVERIFY(!d.tables.isEmpty());
        }
    }
};

QTEST_MAIN(TestSlowStatement)
#include "test_slow_statement.moc"
