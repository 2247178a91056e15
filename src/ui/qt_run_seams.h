#pragma once

#include "export/run_seams.h"

#include <QDBusConnection>

#include <optional>

// Lets pending window events run, so that the progress window paints and its
// cancel button is handled. The export yields twice per row; the events run
// at most every few milliseconds, which the user cannot tell from every row.
// A click held back at the end is still handled by ProgressWindow::unload().
class QtEventPump : public EventPump {
public:
    void yield() override;

private:
    qint64 m_lastRunMs = -1;
};

// Keeps the screen saver off through the desktop's org.freedesktop.ScreenSaver
// service. Without a session bus or that service nothing happens.
class DBusScreenSaver : public ScreenSaver {
public:
    explicit DBusScreenSaver(const QDBusConnection &bus = QDBusConnection::sessionBus());
    ~DBusScreenSaver() override;

    void setActive(bool active) override;

    bool inhibited() const { return m_cookie.has_value(); }

private:
    QDBusConnection m_bus;
    std::optional<uint> m_cookie;
};
