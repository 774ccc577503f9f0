/*
 * Carries label bytes from one printer port name to a file or device, a raw TCP connection, or a
 * CUPS job. open() picks the route from the resolved target's kind. fd_ holds the descriptor for
 * files and sockets and jobId_ holds the CUPS job; isOpen() is true while either is set. write()
 * collects bytes for descriptors in pending_ and flushes them once BufferSize is reached, while a
 * CUPS job is sent each write at once. close() flushes and then ends the job or descriptor,
 * reporting failures; abandon() releases whatever is held without reporting, and the failure paths
 * and the destructor rely on it.
 */
#include "platform/print/PrinterPort.h"

#include <QDeadlineTimer>
#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <cups/cups.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korbe::print {

// The text for a target that cannot be reached: a failed connect or name lookup, or a CUPS
// destination that cannot be found.
QString mensagemAbrirConexao(const QString& porta) {
    return QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
           QStringLiteral(" da impressora !");
}

// The text for a target that is there but cannot be opened or created: the file open, or the CUPS
// job creation or document start.
QString mensagemAbrirPorta(const QString& porta) {
    return QStringLiteral("Problemas ao abrir a porta ") + porta +
           QStringLiteral(" da impressora !");
}

QString mensagemEnviarDados() {
    return QStringLiteral("Problemas ao enviar dados para a impressora !");
}

QString mensagemFecharConexao() {
    return QStringLiteral("Problemas ao fechar a conexão com a impressora !");
}

namespace {

// Turns an errno value into the system's message, decoded from the locale's encoding, for
// PortError's detail.
QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The message of the most recent failed CUPS call, for PortError's detail.
QString cupsReason() {
    return QString::fromUtf8(cupsLastErrorString());
}

// Waits until fd is ready for `events` or the deadline passes; false on timeout.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    // The remaining time is recomputed on each pass, so retries after EINTR stay within the same
    // deadline; an expired deadline gives poll a zero timeout.
    for (;;) {
        pollfd p{fd, events, 0};
        // For example, with a 10000 ms deadline of which 3000 ms have passed, poll waits at most
        // 7000 ms.
        const int r = ::poll(&p, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return true; // let the next call report the error
    }
}

} // namespace

// The target and both timeouts are copied here, so a later reload() of the table does not change a
// port already built.
PrinterPort::PrinterPort(const QString& porta, const PortTable& table)
    : porta_(porta), target_(table.resolve(porta)), connectTimeoutMs_(table.connectTimeoutMs()),
      writeTimeoutMs_(table.writeTimeoutMs()) {}

// The table's resolve() is not called here; porta_ only names the port in error texts and porta().
PrinterPort::PrinterPort(const QString& porta, const PortTarget& target, const PortTable& table)
    : porta_(porta), target_(target), connectTimeoutMs_(table.connectTimeoutMs()),
      writeTimeoutMs_(table.writeTimeoutMs()) {}

PrinterPort::~PrinterPort() {
    abandon();
}

// Opening an open port does nothing. Each open* either leaves fd_ or jobId_ set or throws.
void PrinterPort::open() {
    if (isOpen())
        return;
    switch (target_.kind) {
    case PortTarget::Kind::File:
        openFile();
        break;
    case PortTarget::Kind::Network:
        openNetwork();
        break;
    case PortTarget::Kind::CupsQueue:
    case PortTarget::Kind::CupsDefault:
        openCups();
        break;
    }
}

void PrinterPort::openFile() {
    // Non-blocking open: a FIFO nobody reads fails at once (ENXIO) instead of hanging the window;
    // writes then wait with poll() under the write timeout.
    const QByteArray path = QFile::encodeName(target_.path);
    // O_CREAT with mode 0666 (less the umask) creates a missing regular file and has no effect on
    // a device. O_NOCTTY keeps a serial device from becoming the controlling terminal.
    fd_ = ::open(path.constData(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw PortError(mensagemAbrirPorta(porta_), systemReason(errno));
    // A label command opens the port once per run, a template label once per label: a regular
    // file keeps what the earlier openings wrote and takes the new text at its end. Devices and
    // FIFOs are written as they are.
    struct stat st {};
    // fstat decides whether the target is a regular file; only then is O_APPEND added, so devices
    // and FIFOs keep plain writes.
    if (::fstat(fd_, &st) < 0 ||
        (S_ISREG(st.st_mode) && ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_APPEND) < 0)) {
        // errno is saved first because the close() inside abandon() may overwrite it.
        const int error = errno;
        abandon();
        throw PortError(mensagemAbrirPorta(porta_), systemReason(error));
    }
}

namespace {

// A non-blocking connection to one address within the deadline; 0 or the error.
int connectWithin(int s, const sockaddr* address, socklen_t length,
                  const QDeadlineTimer& deadline) {
    // On a non-blocking socket connect() usually returns EINPROGRESS; an immediate 0 means the
    // connection is already made.
    if (::connect(s, address, length) == 0)
        return 0;
    int error = errno;
    if (error != EINPROGRESS)
        return error;
    // POLLOUT means the handshake has ended either way; SO_ERROR then gives the outcome, 0 when
    // connected or a code such as ECONNREFUSED.
    if (!waitFor(s, POLLOUT, deadline))
        return ETIMEDOUT;
    socklen_t len = sizeof error;
    ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len);
    return error;
}

} // namespace

void PrinterPort::openNetwork() {
    // One deadline covers every address tried. If the first address uses up the timeout, the later
    // ones get a zero wait and end with ETIMEDOUT.
    const QDeadlineTimer deadline(connectTimeoutMs_);
    const QByteArray host = target_.host.toUtf8();
    // Returns 0 and stores the socket in fd_ on success; otherwise closes the socket and returns
    // the error code.
    const auto tryAddress = [&](int family, const sockaddr* address, socklen_t length) {
        const int s = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (s < 0)
            return errno;
        const int error = connectWithin(s, address, length, deadline);
        if (error == 0)
            fd_ = s;
        else
            ::close(s);
        return error;
    };

    // An address needs no resolver.
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    int error = 0;
    if (::inet_pton(AF_INET, host.constData(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(target_.port);
        error = tryAddress(AF_INET, reinterpret_cast<sockaddr*>(&v4), sizeof v4);
    } else if (::inet_pton(AF_INET6, host.constData(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(target_.port);
        error = tryAddress(AF_INET6, reinterpret_cast<sockaddr*>(&v6), sizeof v6);
    } else {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // The service is the decimal port number (port 9100 becomes "9100"), so AI_NUMERICSERV
        // skips any service name lookup.
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const QByteArray service = QByteArray::number(target_.port);
        const int gai = ::getaddrinfo(host.constData(), service.constData(), &hints, &found);
        if (gai != 0)
            throw PortError(mensagemAbrirConexao(porta_),
                            QString::fromLocal8Bit(gai_strerror(gai)));
        // ETIMEDOUT is reported only when the resolver returned no entries; otherwise the error of
        // the last address tried is reported. The loop stops once fd_ is set.
        error = ETIMEDOUT;
        for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next)
            error = tryAddress(a->ai_family, a->ai_addr, a->ai_addrlen);
        ::freeaddrinfo(found);
    }
    if (fd_ < 0)
        throw PortError(mensagemAbrirConexao(porta_), systemReason(error));
}

void PrinterPort::openCups() {
    // With a null name, cupsGetNamedDest returns the default destination. Its name is copied into
    // cupsDest_ before the destination is freed, because the job calls need it.
    cups_dest_t* dest = nullptr;
    if (target_.kind == PortTarget::Kind::CupsDefault) {
        dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    } else {
        const QByteArray queue = target_.queue.toUtf8();
        dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr);
    }
    // A null result while the last CUPS status is still OK means no such destination exists, not
    // that the server failed, so a fixed reason is given.
    if (!dest)
        throw PortError(mensagemAbrirConexao(porta_), cupsLastError() == IPP_STATUS_OK
                                                          ? QStringLiteral("No destination")
                                                          : cupsReason());
    cupsDest_ = dest->name;
    cupsFreeDests(1, dest);

    // cupsCreateJob returns the new job's id, or 0 when it fails.
    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, cupsDest_.constData(), "Etiquetas", 0, nullptr);
    if (job <= 0)
        throw PortError(mensagemAbrirPorta(porta_), cupsReason());
    // jobId_ is set before the document is started, so the abandon() below cancels the created job
    // if starting fails.
    jobId_ = job;
    // Raw: a queue with a driver would otherwise run its text filter over the label, reading
    // the code page's bytes as UTF-8 and reflowing the lines.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, cupsDest_.constData(), jobId_, "Etiquetas",
                          CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
        // The reason is read before abandon(), because abandon's own CUPS calls replace the last
        // error.
        const QString reason = cupsReason();
        abandon();
        throw PortError(mensagemAbrirPorta(porta_), reason);
    }
}

// Writing to a closed port throws. Empty input neither buffers nor sends anything.
void PrinterPort::write(const QByteArray& bytes) {
    if (!isOpen())
        throw PortError(mensagemEnviarDados(), QStringLiteral("Port not open"));
    if (bytes.isEmpty())
        return;
    if (jobId_ > 0) {
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(), size_t(bytes.size())) !=
            HTTP_STATUS_CONTINUE) {
            const QString reason = cupsReason();
            abandon();
            throw PortError(mensagemEnviarDados(), reason);
        }
        return;
    }
    // For example, three writes of 1500 bytes: the first two leave 3000 bytes pending, and the
    // third reaches 4500 ≥ 4096, so all 4500 go out at once. A smaller remainder waits for
    // close().
    pending_ += bytes;
    if (pending_.size() >= BufferSize)
        flush();
}

void PrinterPort::flush() {
    // One write timeout covers the whole buffer, not each partial write. MSG_NOSIGNAL makes a
    // connection the printer closed return EPIPE instead of raising SIGPIPE.
    const QDeadlineTimer deadline(writeTimeoutMs_);
    const char* p = pending_.constData();
    qsizetype left = pending_.size();
    while (left > 0) {
        const ssize_t n = target_.kind == PortTarget::Kind::Network
                              ? ::send(fd_, p, size_t(left), MSG_NOSIGNAL)
                              : ::write(fd_, p, size_t(left));
        if (n > 0) {
            p += n;
            left -= n;
            continue;
        }
        // A write that returns 0 bytes is treated as EIO.
        const int error = n < 0 ? errno : EIO;
        if (error == EINTR)
            continue;
        // The descriptor is non-blocking, so EAGAIN means the device or socket is full; waitFor
        // false means the deadline passed, which is reported as a timeout.
        if ((error == EAGAIN || error == EWOULDBLOCK) && waitFor(fd_, POLLOUT, deadline))
            continue;
        abandon();
        throw PortError(mensagemEnviarDados(), error == EAGAIN || error == EWOULDBLOCK
                                                   ? QStringLiteral("Write timed out")
                                                   : systemReason(error));
    }
    // The buffer is cleared only after everything is sent; on a throw, abandon() has already
    // cleared it.
    pending_.clear();
}

// jobId_ is reset before the document is finished, so a throw leaves the port closed and a second
// close() does nothing. Any status above the last success code counts as a failure.
void PrinterPort::close() {
    if (jobId_ > 0) {
        jobId_ = 0;
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, cupsDest_.constData()) >
            IPP_STATUS_OK_EVENTS_COMPLETE)
            throw PortError(mensagemFecharConexao(), cupsReason());
        return;
    }
    if (fd_ < 0)
        return;
    // A failed flush has already called abandon(), so fd_ is -1 and nothing is left to close.
    flush(); // a failure is a send failure, and closes the port
    // fd_ is cleared before shutdown and close, so the port counts as closed even when they fail.
    const int fd = fd_;
    fd_ = -1;
    int error = 0;
    // SHUT_WR sends the end of the stream after the data. Its error is reported in preference to a
    // close() error, and EINTR from close() is not reported.
    if (target_.kind == PortTarget::Kind::Network && ::shutdown(fd, SHUT_WR) < 0)
        error = errno;
    if (::close(fd) < 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0)
        throw PortError(mensagemFecharConexao(), systemReason(error));
}

// Can be called any number of times; every error is ignored, and the port ends up closed with
// nothing pending.
void PrinterPort::abandon() {
    if (jobId_ > 0) {
        // End the document request so the connection is usable again, then drop the job.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, cupsDest_.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, cupsDest_.constData(), jobId_, 0);
        jobId_ = 0;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    pending_.clear();
}

} // namespace korbe::print
