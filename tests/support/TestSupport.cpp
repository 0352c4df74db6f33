/*
 * Gives tests paths fixed at build time, ties child processes to the test's life, counts threads
 * by name, talks to Unix sockets and caps file sizes. UnixClient keeps what it read past a line
 * for the next readLine(), and ScopedFileSizeLimit remembers the soft limit it replaced.
 */
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cstring>
#include <optional>

#include <csignal>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace TestSupport {

void endWithTestInChild()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

void endWithTest(QProcess &process)
{
    process.setChildProcessModifier(endWithTestInChild);
}

int threadsNamed(const QByteArray &prefix)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task) + QStringLiteral("/comm"));
        // A thread that ends after the listing fails to open and counts as 0. Linux keeps at most
        // 15 bytes of a thread's name, so a longer prefix finds nothing.
        count += name.open(QIODevice::ReadOnly) && name.readAll().startsWith(prefix) ? 1 : 0;
    }
    return count;
}

QString artifactsDir()
{
    return QStringLiteral(QUILLMOTE_ARTIFACTS_DIR);
}

QString fixture(const QString &name)
{
    return QStringLiteral(QUILLMOTE_FIXTURES_BIN) + u'/' + name;
}

QString notifierBinary()
{
    return QStringLiteral(QUILLMOTE_NOTIFIER_BIN);
}

QString sourceDir()
{
    return QStringLiteral(QUILLMOTE_SOURCE_DIR);
}

UnixClient::~UnixClient()
{
    close();
}

bool UnixClient::connectTo(const QString &path)
{
    close();
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toUtf8();
    // The path must leave room for the terminating zero that address{} provides: with the 108
    // bytes Linux has here, 107 is the longest.
    if (bytes.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    return ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
}

bool UnixClient::send(const QByteArray &bytes)
{
    qsizetype sent = 0;
    // The socket may take only part: if 4 of 10 bytes go, the next pass sends 6 from offset 4.
    // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    while (sent < bytes.size()) {
        const ssize_t count =
            ::send(m_fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += count;
    }
    return true;
}

std::optional<QByteArray> UnixClient::readLine(std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    for (;;) {
        // Buffered bytes come first: if one read brings "a\nb\n", this call returns a and the next
        // returns b without touching the socket.
        if (const qsizetype newline = m_pending.indexOf('\n'); newline >= 0) {
            QByteArray line = m_pending.left(newline);
            m_pending.remove(0, newline + 1);
            return line;
        }
        pollfd waiter{m_fd, POLLIN, 0};
        // Each pass waits only for the time left, so bytes that trickle in cannot stretch the
        // timeout. A negative value would make poll() wait without end.
        const int ready = ::poll(&waiter, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        if (ready <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t count = ::read(m_fd, buffer, sizeof(buffer));
        // Zero means the peer closed; an unfinished line stays in m_pending.
        if (count <= 0)
            return std::nullopt;
        m_pending.append(buffer, count);
    }
}

void UnixClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Resetting makes a repeated close() harmless, as when the destructor follows an explicit one.
    m_fd = -1;
}

ScopedFileSizeLimit::ScopedFileSizeLimit(long bytes)
{
    // The write then fails with EFBIG instead of the signal ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_softLimit = limit.rlim_cur;
    // Only the soft limit changes; the hard one stays, so the old value can be set again without
    // privileges.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    rlimit limit{};
    // If the constructor set nothing, there is nothing to restore.
    if (!m_set || ::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    limit.rlim_cur = static_cast<rlim_t>(m_softLimit);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

} // namespace TestSupport
