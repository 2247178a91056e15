#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class QPushButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;

// What every window of the program shares: the focus highlight of input
// controls, centring, the topmost progress window, and the colours.
namespace ui {

inline const QColor kWindowGreen(0xC0, 0xFF, 0xC0);
inline const QColor kButtonGreen(0x80, 0xFF, 0x80);
inline const QColor kCloseOrange(0xFF, 0xE0, 0xC0);
inline const QColor kNoteYellow(0xFF, 0xFF, 0xC0);
inline const QColor kNameCyan(0xC0, 0xFF, 0xFF);
inline const QColor kStatusRed(0x80, 0x00, 0x00);
inline const QColor kFocusYellow(0xFF, 0xFF, 0x00);

void FocusHighlight(QWidget *control);
void FocusUnhighlight(QWidget *control);
void CenterForm(QWidget *window);
void SetTopMost(QWidget *window);

// Every button shows where the keyboard focus is with a dotted frame inside
// it, whatever its colour and however the focus came there. For the whole
// application; a second call changes nothing.
void useFocusFrames();

// The control turns yellow (and a text box selects its whole text) while it
// has the focus, white otherwise.
void useFocusHighlight(QWidget *control);

// Enter in the control is swallowed and does what the callback says (the
// callback may be empty: Enter is then only discarded).
void onEnterKey(QWidget *control, std::function<void()> action);

// Enter on the button, while it has the focus, presses it, as on the desktop
// this program comes from; the button is never the window's default.
void pressOnEnter(QPushButton *button);

// A control in the scroll area that takes the focus from the keyboard (Tab,
// a mnemonic, Enter moving on) or from the program comes into view. One that
// takes it from a mouse press does not move: the press is on something
// already in view, and scrolling under it would move the release elsewhere.
void scrollIntoViewOnKeyboardFocus(QScrollArea *area);

// The combo box takes the wheel only while it has the focus, and the wheel
// does not give it the focus.
void wheelOnlyWithFocus(QComboBox *box);

// The key is swallowed and runs the action instead.
void onKey(QWidget *control, int key, std::function<void()> action);

// A value as its one-line box shows it: a line box draws a line break as a
// blank, so each carriage return and each line feed shows as the mark "↵"
// instead, one character for one, and the cursor keeps its place.
QString lineBreaksMarked(const QString &value);

// The value after the user edited its shown text, lineBreaksMarked(before),
// into `after`: what the edit left alone keeps the value's own characters,
// line breaks included; what the user typed or pasted is taken as it is.
QString valueAfterEdit(const QString &before, const QString &after);

// For as long as it lives, the user's mouse, keyboard and wheel input to the
// window (and everything in it) is dropped; other windows, such as the
// progress window with its cancel button, are not touched.
class InputBlock : public QObject {
public:
    // stillActive (with its children) keeps taking input: a button that stops the wait.
    explicit InputBlock(QWidget *window, QWidget *stillActive = nullptr);
    ~InputBlock() override;
    InputBlock(const InputBlock &) = delete;
    InputBlock &operator=(const InputBlock &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QWidget *m_stillActive;
};

void setBackground(QWidget *widget, const QColor &color);
// The bordered status line along a window's bottom: light yellow, bold dark red text.
void styleStatusLine(QLabel *label);
void styleButton(QPushButton *button, const QColor &color, bool bold = false);

// The fixed-pitch font with Japanese glyphs that the windows use.
QString japaneseFontFamily();

// The application speaks Japanese whatever the locale: the windows' font,
// and Qt's own texts (the buttons of message boxes, the file dialog) from
// Qt's Japanese translation when it is installed.
void useJapaneseInterface();

} // namespace ui
