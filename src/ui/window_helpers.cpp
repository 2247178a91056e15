#include "ui/window_helpers.h"

#include "common/text_ops.h"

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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace ui {
namespace {

class FocusFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && event->type() == QEvent::FocusIn)
            FocusHighlight(widget);
        else if (widget && event->type() == QEvent::FocusOut)
            FocusUnhighlight(widget);
        return false;
    }
};

class KeyFilter : public QObject {
public:
    KeyFilter(QObject *parent, QList<int> keys, std::function<void()> action)
        : QObject(parent), m_keys(std::move(keys)), m_action(std::move(action)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !m_keys.contains(static_cast<QKeyEvent *>(event)->key()))
            return false;
        if (m_action)
            m_action();
        return true;
    }

private:
    QList<int> m_keys;
    std::function<void()> m_action;
};

class DigitFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Editing and moving keys are not characters; only typed text is filtered.
        const QString text = key->text();
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab
            || key->key() == Qt::Key_Delete) // X11 gives Delete a character; it is an editing key
            return false;
        if (key->matches(QKeySequence::Paste))
            return true;
        int code = text.at(0).unicode();
        DigitKeyFilter(code);
        return code == 0;
    }
};

class UnfocusedWheelFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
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
    if (qobject_cast<QComboBox *>(control))
        palette.setColor(QPalette::Base, color);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

} // namespace

InputBlock::InputBlock(QWidget *window) : m_window(window)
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
        return widget && widget->window() == m_window;
    }
    default:
        return false;
    }
}

void useJapaneseInterface()
{
    QApplication::setFont(QFont(japaneseFontFamily(), 10));
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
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
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void SetTopMost(QWidget *window)
{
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
    button->setAutoDefault(false);
    onEnterKey(button, [button] { button->click(); });
}

void wheelOnlyWithFocus(QComboBox *box)
{
    box->setFocusPolicy(Qt::StrongFocus);
    box->installEventFilter(new UnfocusedWheelFilter(box));
}

void onKey(QWidget *control, int key, std::function<void()> action)
{
    control->installEventFilter(new KeyFilter(control, {key}, std::move(action)));
}

void acceptDigitsOnly(QWidget *control)
{
    control->installEventFilter(new DigitFilter(control));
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
    if (bold) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }
}

QString japaneseFontFamily()
{
    return QStringLiteral("Noto Sans Mono CJK JP");
}

} // namespace ui
