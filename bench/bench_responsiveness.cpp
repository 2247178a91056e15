// How the designer answers while the server keeps it waiting: the longest gap
// between two paints of the designer window while an export runs, and the
// time from the progress window's cancel to the end of the run. Two cases on
// PostgreSQL: a statement the server takes seconds over (a view that sleeps),
// and rows that come slowly, cancelled while the driver fetches a block.
//   bench_responsiveness CONNECTION
// Prints one line per case: the case, the longest gap between paints (ms),
// from the cancel to the progress window's close (ms), and from the cancel to
// the designer taking input again (ms; a connection left to the driver is
// made anew first).
#include "common/silent_prompts.h"
#include "core/app_state.h"
#include "core/ini_file.h"
#include "core/session_connect.h"
#include "db/odbc_session.h"
#include "designer/create_csv.h"
#include "background/background_work.h"
#include "export/run_seams.h"
#include "ui/designer_window.h"
#include "ui/statement_dialog.h"
#include "ui/progress_window.h"
#include "ui/qt_run_seams.h"

#include <QApplication>
#include <QLabel>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <tuple>

namespace {

// Runs a statement that returns no rows on its own connection.
bool exec(AppState &app, const QString &statement)
{
    DbResult<Cursor> cursor = app.odbc.openCursor();
    if (!cursor.ok())
        return false;
    const bool ran = cursor->execute(statement).clean();
    cursor->close();
    return ran;
}

// The times between the paints of a widget, from when it is armed on.
class PaintGaps : public QObject {
public:
    explicit PaintGaps(QWidget *widget) { widget->installEventFilter(this); }
    void arm()
    {
        m_clock.start();
        m_last = 0;
        longest = 0;
    }
    void disarm() { m_clock.invalidate(); }
    qint64 longest = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_clock.isValid()) {
            const qint64 now = m_clock.elapsed();
            longest = std::max(longest, now - m_last);
            m_last = now;
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
};

// Calls back when a widget is hidden.
class HideWatch : public QObject {
public:
    HideWatch(QWidget *widget, std::function<void()> hidden) : m_hidden(std::move(hidden)) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            m_hidden();
        return false;
    }

private:
    std::function<void()> m_hidden;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench_responsiveness CONNECTION\n");
        return 2;
    }
    SilentPrompts prompts;
    AppState probe(prompts);
    probe.settings.connectionString = args[1];
    Odbc_Open(probe.odbc, probe.prompts);
    if (Odbc_Connect(probe.odbc, probe.prompts, probe.settings.connectionString) != 0)
        return 3;
    const QString pid = QString::number(QApplication::applicationPid());
    const QString sleeping = QStringLiteral("bench_sleeping_") + pid;
    const QString trickling = QStringLiteral("bench_trickling_") + pid;
    if (!exec(probe, QStringLiteral("CREATE VIEW %1 AS SELECT 1 AS n FROM pg_sleep(30)").arg(sleeping))
        || !exec(probe, QStringLiteral("CREATE VIEW %1 AS SELECT g AS n, pg_sleep(0.005)::text AS s "
                                       "FROM generate_series(1, 1000000) AS g").arg(trickling)))
        return 3;

    AppState app(prompts);
    app.settings.connectionString = args[1];
    Odbc_Open(app.odbc, app.prompts);
    if (Odbc_Connect(app.odbc, app.prompts, app.settings.connectionString) != 0)
        return 3;
    RunControl control;
    ProgressWindow progress(app);
    progress.cancelThrough(&control);
    StatementDialog statementView(app);
    QtEventPump events;
    DBusScreenSaver screenSaver(QDBusConnection(QStringLiteral("none")));
    RunSeams seams{progress, events, screenSaver, statementView, &control};
    QTemporaryDir scratch;
    SettingsFile settingsFile(scratch.filePath(QStringLiteral("torvelo.ini")));
    DesignerWindow designer(app, settingsFile, seams, DesignerWindows{});
    designer.show();
    designer.firstActivation();
    PaintGaps gaps(&designer);
    // The window is asked to paint far more often than a gap that counts.
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, &designer, [&] { designer.update(); });
    painter.start(5);

    int status = 0;
    for (const auto &[name, view, afterRows] : {std::tuple{"statement", sleeping, false}, std::tuple{"fetch", trickling, true}}) {
        DesignerModel &d = designer.model();
        d.refreshTables();
        for (int i = 0; i < d.tables.size(); ++i) {
            if (d.tables[i].name == view)
                d.pickTable(i);
        }
        d.lstSelected.clear();
        for (const ListEntry &column : d.conditions[0].cmbSitem.entries) {
            if (column.text == QLatin1String("n"))
                d.lstSelected.append(column);
        }
        d.txtName = scratch.filePath(QStringLiteral("out.csv"));
        d.chkSql = false;
        designer.render();

        // Cancel 2 s into the run, or, for slow rows, 1 s after the first
        // rows came, while the driver waits for the next block.
        QElapsedTimer started, rowsSeen, cancelled;
        qint64 untilClosed = -1;
        HideWatch closed(&progress, [&] {
            if (cancelled.isValid() && untilClosed < 0)
                untilClosed = cancelled.elapsed();
        });
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, &designer, [&] {
            if (cancelled.isValid() || !progress.isVisible())
                return;
            if (afterRows) {
                if (!rowsSeen.isValid()) {
                    if (progress.findChild<QLabel *>(QStringLiteral("lblCount"))->text().toInt() > 0)
                        rowsSeen.start();
                    return;
                }
                if (rowsSeen.elapsed() < 1000)
                    return;
            } else if (started.elapsed() < 2000) {
                return;
            }
            cancelled.start();
            progress.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        });
        user.start(10);
        started.start();
        gaps.arm();
        designer.findChild<QPushButton *>(QStringLiteral("cmdSql"))->click();
        gaps.disarm();
        user.stop();
        const qint64 untilReady = cancelled.isValid() ? cancelled.elapsed() : -1;
        std::printf("%s %lld %lld %lld\n", name, static_cast<long long>(gaps.longest), static_cast<long long>(untilClosed),
                    static_cast<long long>(untilReady));
        std::fflush(stdout);
        if (!cancelled.isValid())
            status = 1;
    }
    // A connection the run left to the driver still reads its view, in a
    // transaction that never ends: the view can go only once its backend has.
    for (const QString &view : {sleeping, trickling}) {
        exec(probe, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_locks WHERE relation = '%1'::regclass "
                                   "AND pid <> pg_backend_pid()").arg(view));
        exec(probe, QStringLiteral("DROP VIEW ") + view);
    }
    return status;
}
