/*
 * Gathers the look and keyboard behaviour the windows share: focus highlighting, key actions, a
 * dotted focus frame, scrolling a control into view, wheel input only with focus, input blocking,
 * and colour and font helpers. Most helpers install an event filter parented to the control, so
 * the filter is deleted with it. A filter returns false for events it only watches; KeyFilter and
 * UnfocusedWheelFilter return true to swallow theirs. lineBreaksMarked and valueAfterEdit work as
 * a pair: a value is shown with its line breaks marked, and the user's edit of that text is mapped
 * back onto the real value.
 */
#include "ui/window_helpers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace ui {
namespace {

// Keeps one control painted yellow while it has the user's focus; m_lit records whether this
// filter's control is currently painted.
class FocusFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut))
            return false;
        // A switch to another application and back, or a popup such as the
        // context menu, is no move of the user's inside the window: the box
        // keeps its colour and its selection, so that a paste replaces only
        // what the user selected. A window that shows for the first time
        // brings its box the focus the same way, and that one does count.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const bool switched = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        // A focus arriving by a window switch or a popup is ignored only when the box is already
        // lit. A window's first show also gives ActiveWindowFocusReason, but with m_lit false it
        // still lights the box.
        if (event->type() == QEvent::FocusIn && !(switched && m_lit)) {
            // The focus may have moved while the window was inactive, when
            // no control hears of it: the box that kept its colour then lets go.
            for (QObject *object : widget->window()->findChildren<QObject *>()) {
                // dynamic_cast is used because FocusFilter has no Q_OBJECT, so qobject_cast cannot
                // find it. Each filter is parented to its control, so the window's findChildren
                // returns every one of them.
                auto *other = dynamic_cast<FocusFilter *>(object);
                if (other && other != this)
                    other->unlight();
            }
            FocusHighlight(widget);
            m_lit = true;
        } else if (event->type() == QEvent::FocusOut && !switched) {
            unlight();
        }
        return false;
    }

private:
    // The guard keeps an unlit box from being painted white again; parent() is always the control
    // the filter was made for.
    void unlight()
    {
        if (!m_lit)
            return;
        FocusUnhighlight(static_cast<QWidget *>(parent()));
        m_lit = false;
    }

    bool m_lit = false;
};

class KeyFilter : public QObject {
public:
    KeyFilter(QObject *parent, QList<int> keys, std::function<void()> action)
        : QObject(parent), m_keys(std::move(keys)), m_action(std::move(action)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only presses of the listed keys are taken; releases and other keys pass through.
        if (event->type() != QEvent::KeyPress || !m_keys.contains(static_cast<QKeyEvent *>(event)->key()))
            return false;
        if (m_action)
            m_action();
        // The key is swallowed even when no action is set.
        return true;
    }

private:
    QList<int> m_keys;
    std::function<void()> m_action;
};

// The style's own focus mark on a button is a faint outline, drawn only after
// Tab, which the windows' colours swallow; the Enter chain moves the focus
// onto buttons too. A dotted frame inside the button shows it in every case.
class FocusFrameStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // The base control is drawn first so the dotted frame lies on top of it.
        QProxyStyle::drawControl(element, option, painter, widget);
        SubElement frame;
        switch (element) {
        case CE_PushButton:
            frame = SE_PushButtonFocusRect;
            break;
        case CE_CheckBox:
            frame = SE_CheckBoxFocusRect;
            break;
        case CE_RadioButton:
            frame = SE_RadioButtonFocusRect;
            break;
        default:
            return;
        }
        if (!(option->state & State_HasFocus))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
        // The rectangle is shrunk by one pixel on the right and bottom because a 1-pixel drawRect
        // covers one pixel past its width and height; without this the right and bottom edges
        // would fall outside the focus rectangle.
        painter->drawRect(subElementRect(frame, option, widget).adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

class KeyboardFocusInView : public QObject {
public:
    // One instance serves every control in the area and is parented to the area.
    explicit KeyboardFocusInView(QScrollArea *area) : QObject(area), m_area(area) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
        case Qt::OtherFocusReason:
            // Only controls inside the area's widget are scrolled to; a watched widget outside it
            // is left alone.
            if (auto *widget = qobject_cast<QWidget *>(watched); widget && m_area->widget()->isAncestorOf(widget))
                m_area->ensureWidgetVisible(widget);
            break;
        default: // the mouse, and the window or a popup giving back the focus it had
            break;
        }
        return false;
    }

private:
    QScrollArea *m_area;
};

class UnfocusedWheelFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        // A wheel over an unfocused box is dropped entirely: neither the box nor its parents see
        // it.
        return event->type() == QEvent::Wheel && widget && !widget->hasFocus();
    }
};

// The widget whose background shows: a combo box's line edit, a list's viewport.
QPalette::ColorRole backgroundRole(QWidget *control)
{
    if (qobject_cast<QAbstractItemView *>(control) || qobject_cast<QLineEdit *>(control)
        || qobject_cast<QPlainTextEdit *>(control))
        return QPalette::Base;
    if (qobject_cast<QComboBox *>(control))
        return QPalette::Button;
    return QPalette::Window;
}

void paint(QWidget *control, const QColor &color)
{
    QPalette palette = control->palette();
    palette.setColor(backgroundRole(control), color);
    // An editable combo box's line edit paints with Base, so both roles take the colour.
    if (qobject_cast<QComboBox *>(control))
        palette.setColor(QPalette::Base, color);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

} // namespace

// Filters the whole application while the object exists; the destructor removes the filter, so the
// block lasts exactly the object's lifetime.
InputBlock::InputBlock(QWidget *window, QWidget *stillActive) : m_window(window), m_stillActive(stillActive)
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputBlock::~InputBlock()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputBlock::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *widget = qobject_cast<QWidget *>(watched);
        // m_stillActive and everything inside it keep their input while the rest of the window is
        // blocked.
        if (widget && m_stillActive && (widget == m_stillActive || m_stillActive->isAncestorOf(widget)))
            return false;
        // Only widgets of m_window are blocked. Other windows, such as a message box, still take
        // input, and so do non-widget targets.
        return widget && widget->window() == m_window;
    }
    default:
        return false;
    }
}

void useJapaneseInterface()
{
    // The CJK family at 10 points becomes every widget's default font.
    QApplication::setFont(QFont(japaneseFontFamily(), 10));
    auto *translator = new QTranslator(QCoreApplication::instance());
    // Loads Qt's own translations for Japanese from Qt's translation folder. When none is found,
    // the translator is deleted and Qt's built-in texts stay untranslated.
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void useFocusFrames()
{
    // The check keeps repeated calls from stacking proxy styles.
    if (!dynamic_cast<FocusFrameStyle *>(QApplication::style()))
        QApplication::setStyle(new FocusFrameStyle(QApplication::style()->name()));
}

void FocusHighlight(QWidget *control)
{
    paint(control, kFocusYellow);
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        // Selecting at once is undone by the click that gave the focus.
        QTimer::singleShot(0, edit, [edit] {
            if (edit->hasFocus())
                edit->selectAll();
        });
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(control)) {
        text->selectAll();
    }
}

void FocusUnhighlight(QWidget *control)
{
    paint(control, Qt::white);
}

void CenterForm(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The whole screen is used, not the free area, so panels are not left out of the centring.
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void SetTopMost(QWidget *window)
{
    // Changing window flags on a visible window hides it, so this must be called before the window
    // is shown.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
}

void useFocusHighlight(QWidget *control)
{
    control->installEventFilter(new FocusFilter(control));
}

void onEnterKey(QWidget *control, std::function<void()> action)
{
    control->installEventFilter(new KeyFilter(control, {Qt::Key_Return, Qt::Key_Enter}, std::move(action)));
}

void pressOnEnter(QPushButton *button)
{
    // autoDefault is turned off so the dialog's default button does not take Enter; the filter
    // clicks this button instead.
    button->setAutoDefault(false);
    onEnterKey(button, [button] { button->click(); });
}

void scrollIntoViewOnKeyboardFocus(QScrollArea *area)
{
    auto *filter = new KeyboardFocusInView(area);
    // Only controls that exist at the time of the call are watched; controls added later are not
    // scrolled into view.
    for (QWidget *control : area->widget()->findChildren<QWidget *>()) {
        if (control->focusPolicy() != Qt::NoFocus)
            control->installEventFilter(filter);
    }
}

void wheelOnlyWithFocus(QComboBox *box)
{
    // StrongFocus drops wheel focus, so a wheel turn never gives the box focus and the filter
    // keeps blocking it.
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(new UnfocusedWheelFilter(box));
}

void onKey(QWidget *control, int key, std::function<void()> action)
{
    control->installEventFilter(new KeyFilter(control, {key}, std::move(action)));
}

QString lineBreaksMarked(const QString &value)
{
    QString shown = value;
    for (QChar &c : shown) {
        // One mark per character keeps the lengths equal: "a\r\nb" becomes four characters with
        // two marks.
        if (c == u'\r' || c == u'\n')
            c = QChar(0x21B5);
    }
    return shown;
}

QString valueAfterEdit(const QString &before, const QString &after)
{
    // The shown text has the value's length, character for character: the
    // part the edit changed lies between the longest common head and tail.
    const QString shown = lineBreaksMarked(before);
    const qsizetype shorter = std::min(shown.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && shown.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    // Bounding tail by shorter minus head keeps the head and tail from overlapping. Example:
    // before "a\r\nb" is shown as "a↵↵b", edited to "a↵↵xb"; head is 3 and tail is 1, giving
    // "a\r\n" + "x" + "b". A mark typed by the user stays a mark.
    while (tail < shorter - head && shown.at(shown.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    return before.left(head) + after.mid(head, after.size() - head - tail) + before.right(tail);
}

void setBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void styleStatusLine(QLabel *label)
{
    // A sunken panel with bold red text on a note-yellow background.
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, kNoteYellow);
    palette.setColor(QPalette::WindowText, kStatusRed);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
}

void styleButton(QPushButton *button, const QColor &color, bool bold)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, color);
    button->setPalette(palette);
    button->setAutoFillBackground(true);
    // The font is changed only when bold is asked for, so the button otherwise keeps the font it
    // inherits.
    if (bold) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }
}

QString japaneseFontFamily()
{
    // If this family is not installed, Qt substitutes another font.
    return QStringLiteral("Noto Sans Mono CJK JP");
}

} // namespace ui
