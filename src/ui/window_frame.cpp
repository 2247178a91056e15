#include "ui/window_frame.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace ui {
namespace {

// _MOTIF_WM_HINTS as window managers read it: flags, functions, decorations,
// input mode, status.
constexpr quint32 kHasFunctions = 1u << 0;
constexpr quint32 kHasDecorations = 1u << 1;
constexpr quint32 kFunctionMove = 1u << 2;
constexpr quint32 kFunctionMinimize = 1u << 3;
constexpr quint32 kFunctionClose = 1u << 5;
constexpr quint32 kDecorationBorder = 1u << 1;
constexpr quint32 kDecorationTitle = 1u << 3;
constexpr quint32 kDecorationMenu = 1u << 4;
constexpr quint32 kDecorationMinimize = 1u << 5;

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The property's value as bytes; empty when the window has none.
QByteArray property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr);
    QByteArray value;
    if (reply)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

// The running window manager's name, as it announces itself (EWMH).
QByteArray windowManagerName(xcb_connection_t *connection)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const QByteArray check = property(connection, root, internAtom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.size() != sizeof(xcb_window_t))
        return {};
    xcb_window_t manager;
    std::memcpy(&manager, check.constData(), sizeof manager);
    return property(connection, manager, internAtom(connection, "_NET_WM_NAME"), internAtom(connection, "UTF8_STRING"));
}

xcb_connection_t *x11Connection()
{
    // Other platforms (offscreen among them) may answer for X11 without a display.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

void writeMotifHints(xcb_connection_t *connection, QWidget *window, quint32 functions, quint32 decorations)
{
    const xcb_atom_t motif = internAtom(connection, "_MOTIF_WM_HINTS");
    const quint32 hints[5] = {kHasFunctions | kHasDecorations, functions, decorations, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), motif, motif, 32, 5, hints);
}

void writeFrameHints(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const auto id = xcb_window_t(window->winId());
    writeMotifHints(connection, window, kFunctionMove, kDecorationBorder | kDecorationTitle);
    // Openbox reads the hints for the title only and shows minimise and
    // maximise buttons on every titled window but a toolbar; a toolbar keeps
    // its title and, like the utility window Qt makes of a dialog, is a
    // helper window of the program.
    if (windowManagerName(connection) == "Openbox") {
        const xcb_atom_t toolbar = internAtom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, internAtom(connection, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, 1, &toolbar);
    }
    xcb_flush(connection);
}

class FrameWithoutControlBox : public QObject {
public:
    FrameWithoutControlBox(QWidget *window, QAbstractButton *closeButton, Escape escape)
        : QObject(window), m_window(window), m_closeButton(closeButton), m_escape(escape)
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            // Qt writes its own hints whenever it creates the native window;
            // these follow just before the window is mapped.
            writeFrameHints(m_window);
            return false;
        case QEvent::Close:
            m_closeButton->click();
            event->setAccepted(!m_window->isVisible());
            return true;
        case QEvent::KeyPress: {
            // Escape comes here when no control of the window took it (an
            // open list or a cell being edited keeps its own).
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier))
                return false;
            if (m_escape == Escape::PressesCloseButton && m_closeButton->isEnabled())
                m_closeButton->click();
            return true;
        }
        default:
            return false;
        }
    }

private:
    QWidget *m_window;
    QAbstractButton *m_closeButton;
    Escape m_escape;
};

// Qt announces a window that cannot be resized as one that can, and leaves a
// maximise button out of the decorations only: a window manager that reads
// the functions alone (openbox) draws the button, which then does nothing.
class FrameWithoutMaximize : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (xcb_connection_t *connection = x11Connection()) {
            writeMotifHints(connection, static_cast<QWidget *>(watched), kFunctionMove | kFunctionMinimize | kFunctionClose,
                            kDecorationBorder | kDecorationTitle | kDecorationMenu | kDecorationMinimize);
            xcb_flush(connection);
        }
        return false;
    }
};

} // namespace

void useFrameWithoutMaximize(QWidget *window)
{
    window->installEventFilter(new FrameWithoutMaximize(window));
}

void useFrameWithoutControlBox(QWidget *window, QAbstractButton *closeButton, Escape escape)
{
    window->installEventFilter(new FrameWithoutControlBox(window, closeButton, escape));
}

} // namespace ui
