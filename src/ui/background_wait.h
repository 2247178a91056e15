#pragma once

#include <atomic>
#include <functional>

class OdbcSession;
class QWidget;
class RunControl;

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
StoppedWait waitForStoppable(QWidget *window, OdbcSession &session, RunControl &control,
                             const std::function<void(const std::atomic<bool> &cancelled)> &work);

} // namespace ui
