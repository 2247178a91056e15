#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A TCP proxy on loopback in front of a server's port, which can hold the
// server's answers back: a test makes a driver call wait on purpose, as long
// as it wants, without a sleep in the server or the program. Bytes from the
// client pass at once; bytes from the server go on delayMs after they came.
class DelayingProxy {
public:
    explicit DelayingProxy(quint16 serverPort);
    ~DelayingProxy();
    DelayingProxy(const DelayingProxy &) = delete;
    DelayingProxy &operator=(const DelayingProxy &) = delete;

    quint16 port() const { return m_port; }
    // For the server's bytes from now on; 0: none.
    void setDelay(int delayMs) { m_delayMs = delayMs; }
    // Once a client sends bytes holding this text (in any case), the
    // server's answers on that connection are held until the proxy ends.
    void holdAfter(const QByteArray &clientText);
    // The local ports of the proxy's connections to the server, every one it
    // has opened: the server sees the proxy's clients coming from these.
    std::vector<quint16> serverSidePorts();

private:
    void accept();
    struct Link;
    void pass(int from, int to, bool fromServer, const std::shared_ptr<Link> &link);

    quint16 m_serverPort;
    quint16 m_port = 0;
    int m_listener = -1;
    std::atomic<int> m_delayMs{0};
    std::atomic<bool> m_stop{false};
    QByteArray m_holdText; // under m_mutex
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<int> m_sockets;       // under m_mutex
    std::vector<quint16> m_ports;     // under m_mutex
    std::vector<std::thread> m_pumps; // under m_mutex
};
