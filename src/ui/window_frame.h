#pragma once

class QAbstractButton;
class QWidget;

namespace ui {

// The program's dialogs are fixed and close through their own buttons: a
// title, and no control box (no close, minimise or maximise button) wherever
// the window manager honours the Motif hints. Qt's window flags cannot ask
// for that: without a button flag, Qt announces every function.
//
// Openbox, which honours the hints for the title only, gets the window as
// a toolbar: the one kind of titled window it shows without minimise and
// maximise buttons.
//
// A window manager that shows a close box regardless (openbox does) sends
// the window a close event: it presses closeButton, the dialog's own way out
// (Close, a cancel, or a message box's answer for a closed box), and the
// window closes when that button closed it.
//
// Escape anywhere in the window presses closeButton too, unless `escape`
// says it does nothing: a button that ends the program is never one key
// away. Qt's own dialogs (message boxes, the file dialog) take the same
// frame: none of them can be minimised or maximised.
enum class Escape { PressesCloseButton, DoesNothing };
void useFrameWithoutControlBox(QWidget *window, QAbstractButton *closeButton,
                               Escape escape = Escape::PressesCloseButton);

// A fixed main window: a title, a close box and a minimise button, and no
// maximise button and no resizing, in the functions as in the decorations.
void useFrameWithoutMaximize(QWidget *window);

} // namespace ui
