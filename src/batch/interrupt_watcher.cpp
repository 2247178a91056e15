#include "batch/interrupt_watcher.h"

#include "batch/exit_codes.h"
#include "batch/terminal_prompts.h"
#include "batch/texts.h"
#include "common/prompts.h"
#include "db/odbc_session.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
// How long a cancelled call has to come back before the program ends without it.
constexpr qint64 kGraceMs = 500;
// The driver's own timeout has the first go; the watcher's cancel comes this much later.
constexpr qint64 kTimeoutSlackMs = 1000;

// Lock-free, so that the handler may set it; read by the watcher's thread.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);
int g_wake = -1; // the write end of the watcher's pipe

extern "C" void onInterrupt(int)
{
    const int saved = errno;
    g_interrupted.store(true);
    if (g_wake >= 0) {
        const char byte = 'i';
        (void)!write(g_wake, &byte, 1);
    }
    errno = saved;
}

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void wake(int fd, char why)
{
    (void)!write(fd, &why, 1);
}

} // namespace

InterruptWatcher::InterruptWatcher()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for the terminal returns, so a prompt can end.
    for (const int signal : kInterrupts)
        sigaction(signal, &action, nullptr);
    if (pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // nothing to wake a watcher with: the flag alone, seen between calls
    g_wake = m_pipe[1];
    // The signals go to the main thread, where a wait for input sees them;
    // the watcher and its cancellers are told through the pipe.
    sigset_t interrupts, previous;
    interruptSignals(interrupts);
    pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
    m_thread = std::thread([this] { watch(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

InterruptWatcher::~InterruptWatcher()
{
    if (!m_thread.joinable())
        return;
    m_stop = true;
    wake(m_pipe[1], 's');
    m_thread.join();
    // The pipe stays open: a canceller stuck in the driver may still write to it.
}

bool InterruptWatcher::interrupted()
{
    return g_interrupted.load();
}

void InterruptWatcher::interruptSignals(sigset_t &set)
{
    sigemptyset(&set);
    for (const int signal : kInterrupts)
        sigaddset(&set, signal);
}

void InterruptWatcher::setTimeout(int seconds)
{
    m_timeoutMs = qint64(seconds) * 1000;
    if (m_thread.joinable())
        wake(m_pipe[1], 't'); // it may be asleep for good, with no timeout to look at
}

void InterruptWatcher::setLoginTimeout(int seconds)
{
    m_loginTimeoutMs = qint64(seconds) * 1000;
    if (m_thread.joinable())
        wake(m_pipe[1], 't');
}

QString InterruptWatcher::timeoutMessage(bool connecting) const
{
    if (connecting && m_timeoutMs == 0)
        return texts::connectBeyondLoginTimeout().arg(m_loginTimeoutMs / 1000);
    return (connecting ? texts::connectBeyondTimeout()
                       : texts::serverBeyondTimeout())
        .arg(timeout());
}

InterruptWatcher::Hold::Hold(InterruptWatcher *watcher) : m_watcher(watcher)
{
    if (m_watcher && m_watcher->m_holds++ == 0)
        m_watcher->m_gate.lock();
}

InterruptWatcher::Hold::~Hold()
{
    if (m_watcher && --m_watcher->m_holds == 0)
        m_watcher->m_gate.unlock();
}

void InterruptWatcher::begin(const DriverCall &call)
{
    if (m_depth++ == 0)
        m_slot.enter(call);
}

void InterruptWatcher::end()
{
    if (--m_depth == 0)
        m_slot.leave(); // the watcher never gives a call up: it ends the program instead
}

void InterruptWatcher::watch()
{
    for (;;) {
        // With a timeout the waits are looked at a few times a second: a
        // wake-up on every call would cost a system call per row. A wait is
        // timed from when the watcher first sees it.
        sleepUntil(m_timeoutMs > 0 || m_loginTimeoutMs > 0 ? nowMs() + 100 : -1);
        if (m_stop)
            return;
        if (interrupted()) {
            react(Reason::Interrupt);
            return;
        }
        const WaitSlot::Seen seen = m_slot.look();
        if (!seen.waiting)
            continue;
        if (seen.serial != m_timedSerial) {
            m_timedSerial = seen.serial;
            m_timedSince = nowMs();
            continue;
        }
        // A connect waits with no statement to cancel, and has its own limit.
        const qint64 limit = m_slot.call().connecting ? m_loginTimeoutMs : m_timeoutMs;
        if (limit > 0 && nowMs() - m_timedSince > limit + kTimeoutSlackMs)
            react(Reason::Timeout);
    }
}

void InterruptWatcher::react(Reason reason)
{
    if (reason == Reason::Timeout)
        m_timedOut = true;
    const WaitSlot::Seen seen = m_slot.look();
    const qint64 deadline = nowMs() + kGraceMs;
    // Held, the main thread stays in the driver call: its statement stays
    // alive for the cancel, and nothing of the run goes on.
    if (seen.waiting && m_slot.seize(seen.serial)) {
        const DriverCall call = m_slot.call();
        // Without a cancel (a connect, an information call, the SQLite
        // driver) the call has the same grace to come back on its own.
        if (call.statement && call.cancellable) {
            // In a thread of its own: a cancel may wait on the network as well.
            std::thread([statement = call.statement, fd = m_pipe[1]] {
                OdbcSession::cancel(statement);
                wake(fd, 'c');
            }).detach();
            bool cancelled = false;
            while (!cancelled && nowMs() < deadline)
                cancelled = sleepUntil(deadline);
            if (!cancelled)
                endHere(reason, true, false);
        }
        m_slot.release(false);
    }
    while (!m_stop && nowMs() < deadline)
        sleepUntil(deadline);
    while (!m_stop) {
        const WaitSlot::Seen now = m_slot.look();
        if (reason == Reason::Timeout && (!now.waiting || now.serial != seen.serial))
            return; // that call is over; the main thread reports it
        endWhenFree(reason, seen.serial);
        sleepUntil(nowMs() + 50);
    }
}

void InterruptWatcher::endWhenFree(Reason reason, quint64 serial)
{
    const WaitSlot::Seen now = m_slot.look();
    if (now.waiting && m_slot.seize(now.serial)) {
        if (reason == Reason::Interrupt || now.serial == serial)
            endHere(reason, true, m_slot.call().connecting);
        m_slot.release(false);
        return;
    }
    // Outside every Hold the main thread has nothing to finish alone.
    if (reason == Reason::Interrupt && m_gate.try_lock_for(std::chrono::milliseconds(50))) {
        endHere(reason, false, false);
    }
}

bool InterruptWatcher::sleepUntil(qint64 deadline)
{
    bool cancelled = false;
    for (;;) {
        pollfd in{m_pipe[0], POLLIN, 0};
        const int ready = poll(&in, 1, deadline < 0 ? -1 : int(std::max<qint64>(0, deadline - nowMs())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0) {
            char bytes[64];
            for (ssize_t n; (n = read(m_pipe[0], bytes, sizeof bytes)) > 0;)
                cancelled = cancelled || std::find(bytes, bytes + n, 'c') != bytes + n;
        }
        return cancelled;
    }
}

void InterruptWatcher::endHere(Reason reason, bool waiting, bool connecting)
{
    runAtFatalEndWork();
    if (reason == Reason::Timeout)
        printError(timeoutMessage(connecting));
    else if (waiting)
        printError(texts::interruptedWithoutServer());
    std::fflush(nullptr);
    if (reason == Reason::Interrupt)
        std::_Exit(kExitInterrupted);
    std::_Exit(connecting ? kExitConnection : kExitRunFailed);
}
