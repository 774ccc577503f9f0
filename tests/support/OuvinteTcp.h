#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace korbe::test {

// A network label printer for tests: listens on the loopback address, ::1 where the machine has
// it and 127.0.0.1 otherwise (a free port), and keeps the bytes of
// each connection it accepts, in order. With `leNada`, it accepts and never reads, so a
// sender's writes stall once the socket buffers are full.
class OuvinteTcp {
public:
    explicit OuvinteTcp(bool leNada = false);
    ~OuvinteTcp();
    OuvinteTcp(const OuvinteTcp&) = delete;
    OuvinteTcp& operator=(const OuvinteTcp&) = delete;

    quint16 porta() const { return porta_; }
    // "[::1]:port" or "127.0.0.1:port"
    QByteArray endereco() const;
    // A socket connected to the listener (blocking), -1 on failure.
    int conecta() const;

    // Waits until n connections were closed by their senders (false after timeoutMs).
    bool esperaConexoes(int n, int timeoutMs = 10000) const;
    // The bytes received on every connection so far, in the order they were accepted.
    QList<QByteArray> conexoes() const;

private:
    void atende();

    int socket_ = -1;
    quint16 porta_ = 0;
    bool leNada_;
    bool v6_ = false;
    std::atomic<bool> parar_{false};
    mutable std::mutex mutex_;
    QList<QByteArray> conexoes_;
    QList<int> abertas_;
    int fechadas_ = 0;
    std::thread thread_;
};

// "address:port" of a loopback port where nothing listens (bound, then closed).
QByteArray portaFechada();

} // namespace korbe::test
