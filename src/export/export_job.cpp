#include "export/export_job.h"

#include "common/prompts.h"
#include "core/app_state.h"
#include "core/session_connect.h"
#include "background/background_work.h"
#include "export/run_seams.h"

#include <QObject>

#include <chrono>

#include <utility>

namespace {

// The event pump of a run on the calling thread: a cancel that the pump lets
// in (AppState::cancelRequested: the progress window's button, or
// torvel-batch's signals) stops the export.
class CancelAtYield : public EventPump {
public:
    CancelAtYield(EventPump &events, const qint16 &requested, std::atomic<bool> &cancelled)
        : m_events(events), m_requested(requested), m_cancelled(cancelled)
    {
    }
    void yield() override
    {
        m_events.yield();
        if (m_requested == 1)
            m_cancelled = true;
    }

private:
    EventPump &m_events;
    const qint16 &m_requested;
    std::atomic<bool> &m_cancelled;
};

// The windows as a run on the worker thread sees them: each call is made on
// the windows' thread, and waited for, so that the windows show what the
// export says in the order it says it; the row count alone is handed over
// without waiting, the latest count once per turn of the windows' event loop.
class WindowsFromWorker : public ProgressView, public EventPump, public ScreenSaver {
public:
    WindowsFromWorker(RunSeams &windows, QObject &context) : m_windows(windows), m_context(context) {}

    void show() override { onWindows([this] { m_windows.progress.show(); }); }
    void hide() override { onWindows([this] { m_windows.progress.hide(); }); }
    void unload() override
    {
        onWindows([this] {
            m_windows.progress.setCount(rows());
            m_windows.progress.unload();
        });
    }
    void setCount(qint32 rows) override
    {
        m_rows.store(rows, std::memory_order_relaxed);
        // The window shows a new count ten times a second at most, as fast as
        // the eye reads a changing number: each count wakes the window's
        // thread, which on a busy machine takes a core from the export and
        // from the server.
        const auto now = std::chrono::steady_clock::now();
        if (now < m_nextPost || m_countPosted.exchange(true, std::memory_order_acq_rel))
            return;
        m_nextPost = now + std::chrono::milliseconds(100);
        QMetaObject::invokeMethod(&m_context, [this] {
            m_countPosted.store(false, std::memory_order_release);
            m_windows.progress.setCount(m_rows.load(std::memory_order_relaxed));
        }, Qt::QueuedConnection);
    }
    // The windows have their own thread's event loop.
    void yield() override {}
    void setActive(bool active) override { onWindows([this, active] { m_windows.screenSaver.setActive(active); }); }

    qint32 rows() const { return m_rows.load(std::memory_order_relaxed); }

private:
    template <class Call>
    void onWindows(Call call)
    {
        QMetaObject::invokeMethod(&m_context, std::move(call), Qt::BlockingQueuedConnection);
    }

    RunSeams &m_windows;
    QObject &m_context;
    std::atomic<qint32> m_rows{0};
    std::atomic<bool> m_countPosted{false};
    std::chrono::steady_clock::time_point m_nextPost{}; // worker only
};

} // namespace

ExportJob::ExportJob(AppState &app, ExportRequest request) : m_app(app), m_request(std::move(request)) {}

ExportResult ExportJob::run(RunSeams &seams)
{
    m_app.cancelRequested = 0;
    return seams.control ? runInBackground(seams, *seams.control) : runHere(seams);
}

ExportResult ExportJob::runHere(RunSeams &seams)
{
    std::atomic<bool> cancelled{false};
    CancelAtYield events(seams.events, m_app.cancelRequested, cancelled);
    RunSeams here{seams.progress, events, seams.screenSaver, seams.statementView};
    return runExport(m_app, here, m_request, cancelled);
}

ExportResult ExportJob::runInBackground(RunSeams &seams, RunControl &control)
{
    QObject context;
    WindowsFromWorker windows(seams, context);
    RunSeams onWorker{windows, windows, windows, seams.statementView};
    ExportResult result;
    const BackgroundWork::Ending ending = BackgroundWork::run(
        m_app.odbc, control,
        [&](const std::atomic<bool> &cancelled) { result = runExport(m_app, onWorker, m_request, cancelled); },
        // The export waits in the driver and never writes again: its file
        // keeps the lines written, up to the last whole one.
        [] { runAtFatalEndWork(); });
    if (ending.abandoned) {
        result = ExportResult{};
        result.result = 9;
        result.rows = windows.rows();
        seams.progress.setCount(result.rows);
        seams.progress.unload();
        seams.screenSaver.setActive(true);
    }
    if (ending.connectionBusy)
        result.connectionDiscarded = true;
    return result;
}

void reconnectAfterDiscard(AppState &app, RunControl &control)
{
    // A connect given up leaves the session without a connection, as a failed one does.
    BackgroundWork::run(
        app.odbc, control,
        [&app](const std::atomic<bool> &) {
            Odbc_Restore(app.odbc, app.prompts, app.settings.connectionString, app.settings.connectionString);
        },
        {});
}
