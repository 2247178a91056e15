#pragma once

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

} // namespace ui
