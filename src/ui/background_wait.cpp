#include "ui/background_wait.h"

#include "db/odbc_session.h"
#include "export/background_work.h"
#include "ui/window_helpers.h"

#include <QApplication>
#include <QTimer>

namespace {

// A wait shorter than this shows no busy pointer: it would only flicker.
constexpr int kBusyAfterMs = 300;

} // namespace

bool ui::waitFor(QWidget *window, OdbcSession &session, RunControl *control, const std::function<void()> &work)
{
    if (!control) {
        work();
        return true;
    }
    InputBlock block(window);
    bool busyShown = false;
    QTimer busy;
    busy.setSingleShot(true);
    QObject::connect(&busy, &QTimer::timeout, [&busyShown] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        busyShown = true;
    });
    busy.start(kBusyAfterMs);
    const BackgroundWork::Ending ending = BackgroundWork::run(
        session, *control, [&work](const std::atomic<bool> &) { work(); }, {}, BackgroundWork::Cancel::LeaveCall);
    busy.stop();
    if (busyShown)
        QApplication::restoreOverrideCursor();
    if (ending.connectionBusy)
        session.discardConnection();
    return !ending.abandoned;
}
