#include "background/background_work.h"

#include "background/wait_slot.h"
#include "db/left_handles.h"
#include "db/odbc_session.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// How long a cancelled call has to come back before it is given up.
constexpr qint64 kGraceMs = 500;
// How often a cancelled run is looked at: each new call it waits in gets its
// own cancel, and its own grace.
constexpr int kLookMs = 50;

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What the worker, the calling thread and the cancellers share. It lives as
// long as the last of them: a worker given up keeps it for good.
struct Shared final : DriverWait {
    std::function<void(const std::atomic<bool> &)> work;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    WaitSlot slot;
    int depth = 0; // worker only

    // Taken to count the cancellers, to keep a statement a cancel may still
    // reach, and to hand the handles over.
    std::mutex cancelling;
    std::condition_variable cancellersDone;
    int cancellers = 0;
    QList<void *> kept;                 // statements the work left to the cancellers
    std::shared_ptr<LeftHandles> left;  // set once the work is given up

    void begin(const DriverCall &call) override
    {
        if (depth++ == 0)
            slot.enter(call);
    }

    void end() override
    {
        if (--depth > 0 || !slot.leave())
            return;
        // Given up: the handles are the worker's alone now; nothing of the
        // work, which would touch the session, runs on.
        std::shared_ptr<LeftHandles> handles;
        {
            const std::lock_guard<std::mutex> lock(cancelling);
            handles = left;
        }
        handles->leave();
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }

    bool keepsStatement(void *statement) override
    {
        const std::lock_guard<std::mutex> lock(cancelling);
        if (cancellers == 0)
            return false;
        kept.append(statement);
        return true;
    }

    // Waits up to timeoutMs for the cancels on their way; true when none is left.
    bool awaitCancellers(qint64 timeoutMs)
    {
        std::unique_lock<std::mutex> lock(cancelling);
        return cancellersDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return cancellers == 0; });
    }
};

void sendCancel(const std::shared_ptr<Shared> &shared, void *statement)
{
    {
        const std::lock_guard<std::mutex> lock(shared->cancelling);
        ++shared->cancellers;
    }
    std::thread([shared, statement] {
        OdbcSession::cancel(statement);
        std::shared_ptr<LeftHandles> left;
        {
            const std::lock_guard<std::mutex> lock(shared->cancelling);
            --shared->cancellers;
            left = shared->left;
        }
        shared->cancellersDone.notify_all();
        if (left)
            left->leave();
    }).detach();
}

// The session's connection, and the statements on it that cancels may still
// reach, go to those cancels and to the call given up (when there is one).
void handOver(OdbcSession &session, Shared &shared, void *connection, void *waitingStatement, bool callInDriver)
{
    const std::lock_guard<std::mutex> lock(shared.cancelling);
    QList<void *> statements = shared.kept;
    if (waitingStatement && !statements.contains(waitingStatement))
        statements.prepend(waitingStatement);
    shared.kept.clear();
    session.giveUpConnection(connection);
    shared.left = LeftHandles::take(connection, statements, shared.cancellers + (callInDriver ? 1 : 0));
}

} // namespace

BackgroundWork::Ending BackgroundWork::run(OdbcSession &session, RunControl &control,
                                           std::function<void(const std::atomic<bool> &)> work,
                                           const std::function<void()> &onAbandon, Cancel cancel)
{
    auto shared = std::make_shared<Shared>();
    shared->work = std::move(work);
    Ending ending;

    QEventLoop loop;
    QTimer look;
    look.setInterval(kLookMs);
    quint64 cancelledSerial = 0;
    qint64 cancelSentMs = 0;
    auto lookAtCancel = [&] {
        const WaitSlot::Seen seen = shared->slot.look();
        if (shared->finished || !seen.waiting)
            return;
        if (seen.serial != cancelledSerial && cancel == Cancel::AskDriver) {
            cancelledSerial = seen.serial;
            cancelSentMs = nowMs();
            // Held, the call cannot return and free its statement before
            // the cancel is on its way; a statement freed after that is kept
            // for the cancel (keepsStatement).
            if (shared->slot.seize(seen.serial)) {
                const DriverCall call = shared->slot.call();
                if (call.statement && call.cancellable)
                    sendCancel(shared, call.statement);
                shared->slot.release(false);
            }
            return;
        }
        if (cancel == Cancel::AskDriver && nowMs() - cancelSentMs < kGraceMs)
            return;
        if (!shared->slot.seize(seen.serial))
            return;
        const DriverCall call = shared->slot.call();
        if (onAbandon)
            onAbandon();
        handOver(session, *shared, call.connection, call.statement, true);
        ending.abandoned = true;
        ending.connectionBusy = true;
        shared->slot.release(true);
        loop.quit();
    };
    QObject::connect(&look, &QTimer::timeout, &loop, lookAtCancel);
    control.m_cancel = [&] {
        if (shared->cancelled.exchange(true))
            return;
        look.start();
        lookAtCancel();
    };

    DriverWait *const previousWait = session.driverWait;
    session.driverWait = shared.get();
    {
        // The loop runs until the worker's quit comes, so the quit never
        // finds it gone. By name, not as a lambda: the slot object of a
        // lambda is freed by whichever thread lets it go last, which
        // ThreadSanitizer cannot see Qt order.
        std::thread worker([shared, &loop] {
            shared->work(shared->cancelled);
            shared->finished = true;
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        loop.exec();
        if (ending.abandoned)
            worker.detach();
        else
            worker.join();
    }
    look.stop();
    control.m_cancel = nullptr;
    session.driverWait = previousWait;
    if (!ending.abandoned) {
        // A cancel the driver honoured is back within moments; the statements
        // it kept are freed here, and the connection stays.
        if (shared->awaitCancellers(kGraceMs)) {
            const std::lock_guard<std::mutex> lock(shared->cancelling);
            for (void *statement : std::as_const(shared->kept))
                session.freeStatement(statement);
            shared->kept.clear();
        } else {
            handOver(session, *shared, session.connectionHandle(), nullptr, false);
            ending.connectionBusy = true;
        }
    }
    return ending;
}
