#include "platform/LoopbackConnection.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackConnection::LoopbackConnection(QObject *parent)
    : QObject(parent)
{
}

LoopbackConnection::~LoopbackConnection()
{
    close();
}

void LoopbackConnection::open(quint16 port, QByteArray request)
{
    m_unsent = std::move(request);
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        // Saved now, since errno may change before the queued call runs.
        const int error = errno;
        // From the event loop, as every other outcome.
        QMetaObject::invokeMethod(
            this, [this, error] { lost(error); }, Qt::QueuedConnection);
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Whether it connects at once or later, the socket turns writable when it is settled.
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        const int error = errno;
        QMetaObject::invokeMethod(
            this, [this, error] { lost(error); }, Qt::QueuedConnection);
        return;
    }
    m_writable = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Write);
    connect(m_writable.get(), &QSocketNotifier::activated, this, [this] {
        if (m_connected)
            sendRest();
        else
            connectedOrFailed();
    });
}

void LoopbackConnection::connectedOrFailed()
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error != 0)
        return lost(error);
    m_connected = true;
    m_readable = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &LoopbackConnection::arrived);
    sendRest();
}

void LoopbackConnection::sendRest()
{
    while (!m_unsent.isEmpty()) {
        // The kernel may take only part: of 1,000 bytes with 600 taken, 400 stay for the next
        // round. MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE, which by
        // default ends the process.
        const ssize_t sent = ::send(m_fd, m_unsent.constData(), static_cast<size_t>(m_unsent.size()), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return; // the notifier calls again once there is room
            return lost(errno);
        }
        m_unsent.remove(0, sent);
    }
    // A socket with room in its buffer stays writable, so a notifier left on would fire without
    // pause.
    if (m_writable)
        m_writable->setEnabled(false);
}

void LoopbackConnection::arrived()
{
    // Readable with nothing to read: the server closed its end (or reset it).
    if (bytesAvailable() > 0) {
        Q_EMIT readyRead();
        return;
    }
    char probe = 0;
    const ssize_t got = ::recv(m_fd, &probe, 1, MSG_PEEK);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    // Data came in between the count and the peek, which left it in the socket for the reader.
    if (got > 0) {
        Q_EMIT readyRead();
        return;
    }
    lost(got == 0 ? 0 : errno);
}

qint64 LoopbackConnection::bytesAvailable() const
{
    int waiting = 0;
    return m_fd >= 0 && ::ioctl(m_fd, FIONREAD, &waiting) == 0 ? waiting : 0;
}

qint64 LoopbackConnection::read(char *into, qint64 most)
{
    if (m_fd < 0 || most <= 0)
        return 0;
    for (;;) {
        const ssize_t got = ::recv(m_fd, into, static_cast<size_t>(most), 0);
        if (got >= 0)
            return got; // 0 at the end: arrived() tells it
        if (errno != EINTR)
            return 0; // nothing now, or a failure that arrived() reports
    }
}

QByteArray LoopbackConnection::read(qint64 most)
{
    // Sized to what waits, but at least 1 so that recv() is still tried at a count of 0: with 300
    // bytes waiting and `most` at 4,096 it holds 300.
    QByteArray bytes(static_cast<qsizetype>(std::min(most, std::max<qint64>(bytesAvailable(), 1))), Qt::Uninitialized);
    bytes.resize(static_cast<qsizetype>(read(bytes.data(), bytes.size())));
    return bytes;
}

void LoopbackConnection::lost(int error)
{
    close();
    // A reset or a broken pipe counts as the server's end, just like an orderly close, which
    // arrives here as 0.
    if (error == 0 || error == ECONNRESET || error == EPIPE)
        Q_EMIT ended();
    else
        Q_EMIT failed(QString::fromLocal8Bit(std::strerror(error)));
}

void LoopbackConnection::close()
{
    // The notifiers go first, so that none is left watching a closed descriptor, whose number the
    // system may hand out again.
    m_readable.reset();
    m_writable.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
