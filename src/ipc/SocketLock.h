#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

// The claim of one process on the socket path: an exclusive flock on "<socket>.lock" beside it, held
// for as long as this object lives. Only the holder may remove or replace the socket, so a second
// process started without the session bus (which would have sent it to the running instance) cannot
// take a live socket away. The lock file stays; its content is the holder's pid.
class SocketLock {
public:
    // Outcome of a claim that did not succeed.
    struct Refusal {
        // The holder's pid as it wrote it; nullopt when the lock is held but the file names none.
        std::optional<pid_t> holder;
        // Set when the lock file could not be opened or locked at all; the errno.
        int error = 0;
    };

    // Takes the lock without waiting.
    static std::optional<SocketLock> acquire(const QString &socketPath, Refusal *refusal);
    static QString lockPath(const QString &socketPath) { return socketPath + QStringLiteral(".lock"); }

    SocketLock(SocketLock &&other) noexcept;
    SocketLock &operator=(SocketLock &&other) noexcept;
    SocketLock(const SocketLock &) = delete;
    SocketLock &operator=(const SocketLock &) = delete;
    ~SocketLock();

private:
    explicit SocketLock(int fd)
        : m_fd(fd)
    {
    }
    int m_fd = -1;
};
