#pragma once

#include <atomic>
#include "background/background_work.h"

#include <QObject>

#include <functional>

class OdbcSession;
class QWidget;

namespace ui {

// Database work a window waits for (a table or column list, a connect), run
// off the window's thread so that the window paints and its close box works
// meanwhile: the window takes no input, and the busy pointer shows once the
// wait has lasted 300 ms. The close box (RunControl::cancel) leaves the work
// to the driver, whose connection is then discarded. Without a control the
// work runs here, as before.
//
// True when the work has run to its end; false when it was left.
bool waitFor(QWidget *window, OdbcSession &session, RunControl *control, const std::function<void()> &work);

// How a wait that a cancel stops ended.
struct StoppedWait {
    bool cancelled = false;           // the work was told to stop; whatever it read counts for nothing
    bool connectionDiscarded = false; // the driver kept the connection: connect again before using it
};

// The same wait for work the window goes on from (the value list of a dialog
// that stays open over the designer): a cancel asks the driver to stop the
// call, so that the connection stays usable where the driver does; one that
// has not come back half a second later is left with its connection.
// stopButton, when given, stays usable during the wait: the window's own
// button that stops it as the close box does.
StoppedWait waitForStoppable(QWidget *window, OdbcSession &session, RunControl &control,
                             const std::function<void(const std::atomic<bool> &cancelled)> &work,
                             QWidget *stopButton = nullptr);

// A dialog's wait on a connect: waitFor with the dialog's controls shown
// disabled for the time of the wait and the focus put back after it. The close
// box meanwhile gives the connect up; the call then returns false, and the
// dialog closes as its own close button would.
class DialogServerWait : public QObject {
public:
    DialogServerWait(QWidget *dialog, OdbcSession &session);

    bool operator()(const std::function<void()> &call);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_dialog;
    OdbcSession &m_session;
    RunControl m_control;
};

} // namespace ui
