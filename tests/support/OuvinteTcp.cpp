/*
 * A loopback TCP listener that serves on its own thread for tests. The constructor binds and
 * listens, then starts atende, which polls the listening socket and the accepted connections.
 * atende appends each connection's bytes to that connection's slot in conexoes_ and counts closed
 * connections in fechadas_. mutex_ guards those fields and abertas_, because the test thread reads
 * them through conexoes and esperaConexoes. The destructor sets parar_, joins the thread and
 * closes every socket still open.
 */
#include "OuvinteTcp.h"

#include <QDeadlineTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace korbe::test {

namespace {

// A socket bound to a free port of the loopback address: ::1 when the machine has it (so the
// thousands of short connections a test makes leave their TIME_WAIT ports on ::1, never on
// 127.0.0.1 ports a PostgreSQL cluster of the machine may want next), else 127.0.0.1.
int escutaLocal(quint16* porta, bool listen, bool* v6) {
    // Tries IPv6 first, with V6ONLY set. The port is 0 from the value-initialized address, so the
    // kernel picks one, and getsockname reads it back. On any failure the socket is closed and
    // IPv4 is tried instead.
    int s = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s >= 0) {
        const int so = 1;
        ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &so, sizeof so);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        socklen_t len = sizeof a;
        if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            (!listen || ::listen(s, SOMAXCONN) == 0) &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            *porta = ntohs(a.sin6_port);
            *v6 = true;
            return s;
        }
        ::close(s);
    }
    // In the IPv4 path, failures throw instead of falling back.
    s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        throw std::runtime_error("socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 ||
        (listen && ::listen(s, SOMAXCONN) < 0))
        throw std::runtime_error("bind/listen on 127.0.0.1");
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    *porta = ntohs(a.sin_port);
    *v6 = false;
    return s;
}

} // namespace

// Binds without listening, reads the port and closes the socket, which leaves a port with no
// socket on it.
QByteArray portaFechada() {
    quint16 porta = 0;
    bool v6 = false;
    ::close(escutaLocal(&porta, false, &v6));
    return (v6 ? "[::1]:" : "127.0.0.1:") + QByteArray::number(porta);
}

// leNada_ is set before the thread starts, because atende reads it.
OuvinteTcp::OuvinteTcp(bool leNada) : leNada_(leNada) {
    socket_ = escutaLocal(&porta_, true, &v6_);
    thread_ = std::thread([this] { atende(); });
}

// The thread is joined before any socket is closed, so atende never polls a closed descriptor. The
// thread sees parar_ within one 50 ms poll.
OuvinteTcp::~OuvinteTcp() {
    parar_ = true;
    thread_.join();
    for (int fd : abertas_)
        ::close(fd);
    ::close(socket_);
}

QByteArray OuvinteTcp::endereco() const {
    return (v6_ ? "[::1]:" : "127.0.0.1:") + QByteArray::number(porta_);
}

// Makes a blocking socket of the listener's family. Both addresses are filled in, and the one
// matching v6_ is used.
int OuvinteTcp::conecta() const {
    sockaddr_in6 a6{};
    sockaddr_in a4{};
    a6.sin6_family = AF_INET6;
    a6.sin6_addr = in6addr_loopback;
    a6.sin6_port = htons(porta_);
    a4.sin_family = AF_INET;
    a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a4.sin_port = htons(porta_);
    const int s = ::socket(v6_ ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int r = v6_ ? ::connect(s, reinterpret_cast<sockaddr*>(&a6), sizeof a6)
                      : ::connect(s, reinterpret_cast<sockaddr*>(&a4), sizeof a4);
    if (r < 0) {
        ::close(s);
        return -1;
    }
    return s;
}

void OuvinteTcp::atende() {
    struct Conexao {
        int fd;
        int indice;
    };
    // Pairs each polled fd with its slot in conexoes_. The slot therefore stays fixed after other
    // connections close and ativas shrinks.
    QList<Conexao> ativas;
    while (!parar_) {
        std::vector<pollfd> fds;
        fds.push_back({socket_, POLLIN, 0});
        // With leNada, accepted connections are never polled. Their data is never read, and they
        // are never counted as closed.
        if (!leNada_) {
            for (const Conexao& c : ativas)
                fds.push_back({c.fd, POLLIN, 0});
        }
        // The 50 ms timeout lets the loop recheck parar_. On a timeout or an error it simply polls
        // again.
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        // Every pending connection at once: a sender that connects faster than this thread
        // runs must not overflow the backlog (a dropped SYN costs it a second).
        while (fds[0].revents & POLLIN) {
            const int c = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                break;
            std::lock_guard<std::mutex> lock(mutex_);
            abertas_.append(c);
            if (!leNada_) {
                ativas.append({c, int(conexoes_.size())});
                conexoes_.append(QByteArray());
            }
        }
        // fds[i] matches ativas[i-1] because both were built in the same order. New connections
        // are appended to ativas only after its end, past every index used here.
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Conexao& c = ativas[qsizetype(i - 1)];
            char buffer[65536];
            const ssize_t n = ::read(c.fd, buffer, sizeof buffer);
            std::lock_guard<std::mutex> lock(mutex_);
            // A read of 0 (the sender closed) or an error closes the fd and counts it. fd -1 marks
            // the entry for removal after the loop, so indices stay aligned during it.
            if (n > 0) {
                conexoes_[c.indice].append(buffer, n);
            } else {
                ::close(c.fd);
                abertas_.removeOne(c.fd);
                c.fd = -1;
                ++fechadas_;
            }
        }
        ativas.removeIf([](const Conexao& c) { return c.fd < 0; });
    }
}

// Checks fechadas_ under the lock every 10 ms. It counts closures since construction, not since
// the call: with n=2 it returns true once two senders in total have closed.
bool OuvinteTcp::esperaConexoes(int n, int timeoutMs) const {
    const QDeadlineTimer prazo(timeoutMs);
    while (!prazo.hasExpired()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (fechadas_ >= n)
                return true;
        }
        QThread::msleep(10);
    }
    return false;
}

// Returns a copy taken under the lock, so the caller can read it while the thread keeps appending.
QList<QByteArray> OuvinteTcp::conexoes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return conexoes_;
}

} // namespace korbe::test
