#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <thread>

// A loopback TCP port that takes connections and never answers: the kernel
// completes them from the listen backlog, and nothing reads or writes. As a
// safeguard against a driver that would wait on it for ever, the port is
// closed (resetting what waits on it) when the object goes, or after
// `safeguardSeconds`, whichever comes first.
class SilentListener {
public:
    explicit SilentListener(int safeguardSeconds = 120);
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stopping = false;
    std::thread m_safeguard;
};

// A loopback port that refuses connections: bound, so that nothing else
// takes it while the object lives, but not listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;

    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};
