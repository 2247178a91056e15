#include "export/background_work.h"

#include "db/driver_wait.h"
#include "db/odbc_session.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// How long a cancelled call has to come back before the work is abandoned.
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
// long as the last of them: an abandoned worker keeps it for good.
struct Shared final : DriverWait {
    std::function<void(const std::atomic<bool> &)> work;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> abandoned{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> waiting{false};
    std::atomic<void *> statement{nullptr};
    std::atomic<quint64> serial{0};
    std::atomic<int> cancellers{0};
    // Taken to send a cancel and to free a statement, so that no cancel goes
    // to a statement once it is freed.
    std::mutex cancelling;
    // Held by the worker except while it waits in the driver: whoever else
    // holds it knows that the worker is inside a driver call, or done.
    std::mutex gate;
    int depth = 0; // worker only

    void begin(void *call) override
    {
        if (depth++ > 0)
            return;
        statement = call;
        ++serial;
        waiting = true;
        gate.unlock();
    }

    void end() override
    {
        if (--depth > 0)
            return;
        gate.lock();
        waiting = false;
        if (abandoned) {
            // Left to its call: nothing of the work runs on, and the thread
            // sleeps until the process ends.
            gate.unlock();
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(24));
        }
    }

    bool keepsStatement(void *) override
    {
        const std::lock_guard<std::mutex> lock(cancelling);
        return cancellers > 0;
    }
};

void sendCancel(const std::shared_ptr<Shared> &shared, void *statement)
{
    ++shared->cancellers;
    std::thread([shared, statement] {
        OdbcSession::cancel(statement);
        --shared->cancellers;
    }).detach();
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
        if (shared->finished || !shared->waiting)
            return;
        const quint64 serial = shared->serial;
        if (serial != cancelledSerial && cancel == Cancel::AskDriver) {
            cancelledSerial = serial;
            cancelSentMs = nowMs();
            const std::lock_guard<std::mutex> lock(shared->cancelling);
            // A call over by now may have freed its statement: only a wait
            // still on gets a cancel. Waiting is read first: a statement
            // named after it is one no free can reach while this is held.
            if (shared->waiting) {
                if (void *statement = shared->statement)
                    sendCancel(shared, statement);
            }
            return;
        }
        if ((cancel == Cancel::AskDriver && nowMs() - cancelSentMs < kGraceMs) || !shared->gate.try_lock())
            return;
        if (!shared->finished && shared->waiting && shared->serial == serial) {
            shared->abandoned = true;
            if (onAbandon)
                onAbandon();
            ending.abandoned = true;
            loop.quit();
        }
        shared->gate.unlock();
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
        // Whatever the worker says last reaches the loop through this, and
        // nothing reaches it once the call has returned.
        QObject context;
        std::thread worker([shared, &context, &loop] {
            shared->gate.lock();
            shared->work(shared->cancelled);
            shared->finished = true;
            shared->gate.unlock();
            QMetaObject::invokeMethod(&context, [&loop] { loop.quit(); }, Qt::QueuedConnection);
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
    ending.connectionBusy = ending.abandoned || shared->cancellers > 0;
    return ending;
}
