/*
 * Claims the socket path for one process through flock on a lock file and records the holder's pid
 * in it. The lock decides who holds the claim; the pid only lets a refused process name the
 * holder. The descriptor is owned by one object at a time and moves with it.
 */
#include "ipc/SocketLock.h"

#include <QByteArray>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::optional<pid_t> readPid(int fd)
{
    char text[32] = {};
    // Reads at most 31 bytes from offset 0, so the array stays zero-terminated; "4711\n" yields
    // 4711.
    const ssize_t count = ::pread(fd, text, sizeof(text) - 1, 0);
    if (count <= 0)
        return std::nullopt;
    bool ok = false;
    const qlonglong pid = QByteArray(text, count).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

void writePid(int fd)
{
    const QByteArray text = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
    // Emptied first: writing "99\n" over "12345\n" would leave "99\n45\n", which readPid cannot
    // parse.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, text.constData(), static_cast<size_t>(text.size()), 0);
    }
}

} // namespace

std::optional<SocketLock> SocketLock::acquire(const QString &socketPath, Refusal *refusal)
{
    const QByteArray path = lockPath(socketPath).toUtf8();
    // O_NOFOLLOW: a link planted at the lock's name must not make us write to its target.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (refusal)
            *refusal = Refusal{std::nullopt, errno};
        return std::nullopt;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Saved at once, because readPid and close may change errno.
        const int error = errno;
        if (refusal)
            *refusal = error == EWOULDBLOCK ? Refusal{readPid(fd), 0} : Refusal{std::nullopt, error};
        ::close(fd);
        return std::nullopt;
    }
    // Written only after the lock is held, so a refused process does not overwrite the holder's
    // pid.
    writePid(fd);
    return SocketLock(fd);
}

SocketLock::SocketLock(SocketLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

SocketLock &SocketLock::operator=(SocketLock &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        // Leaves -1 in the source, so its destructor does not close the descriptor taken over
        // here.
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

SocketLock::~SocketLock()
{
    // Closing the last descriptor of the open file releases the lock.
    if (m_fd >= 0)
        ::close(m_fd);
}
