#include "ipc/SocketServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Runs `job` on the main thread while the server still exists.
void onMainThread(const std::weak_ptr<SocketServer> &weak, std::function<void(SocketServer &)> job)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [weak, job = std::move(job)] {
            if (const auto server = weak.lock())
                job(*server);
        },
        Qt::QueuedConnection);
}

QString errnoText(int error) { return QString::number(error); }

// Creates `directory` for the owner alone (0700), its missing parents as the umask says; true when it
// exists afterwards. errno tells why not.
bool makePrivateDirectory(const QString &directory)
{
    if (QFileInfo(directory).isDir())
        return true;
    const QString parent = QFileInfo(directory).path();
    if (!QDir().mkpath(parent))
        return false;
    return ::mkdir(directory.toUtf8().constData(), 0700) == 0 || errno == EEXIST;
}

// Why the socket may not live in `directory`: another user owns it or others may write to it, and could
// then replace the socket with one of their own. Empty when it is sound.
QString directoryFault(const QString &directory)
{
    struct stat info {};
    if (::stat(directory.toUtf8().constData(), &info) != 0)
        return QStringLiteral("stat() failed, errno ") + errnoText(errno);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("owned by uid ") + QString::number(info.st_uid);
    if (info.st_mode & S_IWOTH)
        return QStringLiteral("writable by others, mode ") + QString::number(info.st_mode & 07777, 8);
    return {};
}

} // namespace

std::shared_ptr<SocketServer> SocketServer::make(const QString &path)
{
    std::shared_ptr<SocketServer> server(new SocketServer(path));
    server->startWriter();
    return server;
}

SocketServer::SocketServer(const QString &path) : m_path(path) {}

SocketServer::~SocketServer()
{
    {
        std::lock_guard lock(m_outbox->lock);
        m_outbox->closed = true;
    }
    m_outbox->ready.notify_all();
}

bool SocketServer::isRunning() const
{
    std::lock_guard lock(m_stateLock);
    return m_running;
}

std::size_t SocketServer::clientCount() const
{
    std::lock_guard lock(m_clientsLock);
    return m_clientFDs.size();
}

void SocketServer::log(const QString &message)
{
    onMainThread(weak_from_this(), [message](SocketServer &server) {
        if (server.onLog)
            server.onLog(message);
    });
}

void SocketServer::start()
{
    std::thread([weak = weak_from_this()] {
        if (const auto server = weak.lock()) {
            server->bindAndListen();
        }
    }).detach();
}

void SocketServer::bindAndListen()
{
    const QString directory = QFileInfo(m_path).path();
    if (!makePrivateDirectory(directory)) {
        log(QStringLiteral("socket: cannot create dir ") + directory + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(" — IPC disabled, app still runs"));
        return;
    }
    if (const QString fault = directoryFault(directory); !fault.isEmpty()) {
        log(QStringLiteral("socket: refusing dir ") + directory + QStringLiteral(" (") + fault
            + QStringLiteral(") — IPC disabled, app still runs"));
        return;
    }
    SocketLock::Refusal refusal;
    std::optional<SocketLock> claim = SocketLock::acquire(m_path, &refusal);
    if (!claim) {
        if (refusal.error != 0)
            log(QStringLiteral("socket: cannot lock ") + SocketLock::lockPath(m_path) + QStringLiteral(" (errno ")
                + errnoText(refusal.error) + QStringLiteral(") — IPC disabled, app still runs"));
        else
            log(QStringLiteral("socket: another instance (pid ")
                + (refusal.holder ? QString::number(*refusal.holder) : QStringLiteral("unknown"))
                + QStringLiteral(") holds ") + m_path + QStringLiteral(" — IPC disabled, app still runs"));
        return;
    }
    const QByteArray pathBytes = m_path.toUtf8();
    ::unlink(pathBytes.constData());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log(QStringLiteral("socket: socket() failed (errno ") + errnoText(errno)
            + QStringLiteral(") — IPC disabled, app still runs"));
        return;
    }

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (pathBytes.size() > maxPathBytes) {
        log(QStringLiteral("socket: path too long (") + QString::number(pathBytes.size()) + QStringLiteral(" > ")
            + QString::number(maxPathBytes) + QStringLiteral(") — IPC disabled"));
        ::close(fd);
        return;
    }
    std::memcpy(address.sun_path, pathBytes.constData(), static_cast<size_t>(pathBytes.size()));

    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        log(QStringLiteral("socket: bind() failed at ") + m_path + QStringLiteral(" (errno ") + errnoText(errno)
            + QStringLiteral(") — IPC disabled, app still runs"));
        ::close(fd);
        return;
    }
    // Before listen, so no connection is accepted before the mode is in place.
    ::chmod(pathBytes.constData(), 0600);

    if (::listen(fd, 8) != 0) {
        log(QStringLiteral("socket: listen() failed (errno ") + errnoText(errno) + QStringLiteral(") — IPC disabled"));
        ::close(fd);
        ::unlink(pathBytes.constData());
        return;
    }
    {
        std::lock_guard lock(m_stateLock);
        if (m_stopped) {
            // stop() came while the socket was being set up.
            ::close(fd);
            ::unlink(pathBytes.constData());
            return;
        }
        m_listenFD.store(fd);
        m_running = true;
        m_claim = std::move(claim);
    }
    log(QStringLiteral("socket: listening at ") + m_path);
    acceptLoop();
}

void SocketServer::acceptLoop()
{
    const int listenFD = m_listenFD.load();
    bool paused = false;
    // Out of descriptors, threads or memory for now: clients that leave give them back, so accepting
    // pauses and tries again instead of ending; one log line per such episode.
    const auto pause = [this, &paused](int error) {
        if (!std::exchange(paused, true))
            log(QStringLiteral("socket: accept() failed (errno ") + errnoText(error)
                + QStringLiteral(") — paused, retrying every %1 ms").arg(acceptRetryPause.count()));
        std::this_thread::sleep_for(acceptRetryPause);
    };
    for (;;) {
        if (!isRunning())
            return;
        const int client = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            {
                std::lock_guard lock(m_clientsLock);
                m_clientFDs.insert(client);
            }
            try {
                std::thread([weak = weak_from_this(), client] {
                    if (const auto server = weak.lock())
                        server->serveClient(client);
                }).detach();
            } catch (const std::system_error &failure) {
                removeClient(client);
                pause(failure.code().value());
                continue;
            }
            if (std::exchange(paused, false))
                log(QStringLiteral("socket: accepting again"));
            continue;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (isRunning() && (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)) {
            pause(error);
            continue;
        }
        if (isRunning())
            log(QStringLiteral("socket: accept() failed (errno ") + errnoText(error) + QStringLiteral(")"));
        return;
    }
}

void SocketServer::serveClient(int fd)
{
    char buffer[4096];
    QByteArray pending;
    while (isRunning()) {
        const ssize_t count = ::read(fd, buffer, sizeof(buffer));
        // A signal landing on this thread interrupts the read without any fault of the client's; ending
        // the client then would drop a healthy connection and the rest of its line.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        pending.append(buffer, count);
        Read read{fd, {}};
        qsizetype start = 0;
        for (qsizetype newline; (newline = pending.indexOf('\n', start)) != -1; start = newline + 1) {
            if (newline > start)
                handleLine(pending.sliced(start, newline - start), read);
        }
        pending.remove(0, start);
        const bool overflow = pending.size() > maxPendingBytes;
        if (overflow)
            read.deliveries.emplace_back(
                QStringLiteral("socket: dropped client (no line feed within %1 bytes)").arg(maxPendingBytes));
        if (!read.deliveries.empty())
            queueRead(std::move(read));
        if (overflow)
            break;
    }
    removeClient(fd);
}

void SocketServer::queueRead(Read read)
{
    std::unique_lock lock(m_readsLock);
    m_readTaken.wait(lock, [this, fd = read.fd] {
        return m_readsClosed || m_queuedReads[fd] < maxQueuedReadsPerClient;
    });
    if (m_readsClosed)
        return;
    ++m_queuedReads[read.fd];
    m_reads.push_back(std::move(read));
    if (!std::exchange(m_handOutPosted, true))
        onMainThread(weak_from_this(), [](SocketServer &server) { server.handOutReads(); });
}

void SocketServer::handOutReads()
{
    // Posted events that came in meanwhile (a bus call, a click) wait at most one slice.
    const QDeadlineTimer slice(handOutSlice, Qt::PreciseTimer);
    for (;;) {
        Read read;
        {
            std::lock_guard lock(m_readsLock);
            if (m_reads.empty()) {
                m_handOutPosted = false;
                return;
            }
            read = std::move(m_reads.front());
            m_reads.pop_front();
            if (const auto queued = m_queuedReads.find(read.fd); queued != m_queuedReads.end() && --queued->second <= 0)
                m_queuedReads.erase(queued);
        }
        m_readTaken.notify_all();
        deliver(read);
        if (slice.hasExpired()) {
            onMainThread(weak_from_this(), [](SocketServer &server) { server.handOutReads(); });
            return;
        }
    }
}

void SocketServer::deliver(const Read &read)
{
    for (const Delivery &delivery : read.deliveries) {
        if (const auto *frame = std::get_if<NotifyFrame>(&delivery)) {
            if (onNotify)
                onNotify(*frame);
        } else if (onLog) {
            onLog(std::get<QString>(delivery));
        }
    }
}

void SocketServer::removeClient(int fd)
{
    bool removed = false;
    {
        std::lock_guard lock(m_clientsLock);
        removed = m_clientFDs.erase(fd) == 1;
    }
    // stop() may already have taken the descriptor out and closed it.
    if (removed)
        ::close(fd);
}

void SocketServer::handleLine(const QByteArray &line, Read &read) const
{
    auto frame = NotifyFrame::decode(line);
    if (!frame) {
        read.deliveries.emplace_back(QStringLiteral("socket: ignored unparseable frame (") + QString::number(line.size())
                                     + QStringLiteral(" bytes)"));
        return;
    }
    if (frame->type == QLatin1String("notify"))
        read.deliveries.emplace_back(std::move(*frame));
}

void SocketServer::broadcast(const ReplyFrame &frame, DeliveryHandler done)
{
    broadcastLine(frame.encode(), std::move(done));
}

void SocketServer::broadcast(const FillFrame &frame, DeliveryHandler done)
{
    broadcastLine(frame.encode(), std::move(done));
}

void SocketServer::broadcastLine(QByteArray line, DeliveryHandler done)
{
    line.append('\n');
    {
        std::lock_guard lock(m_outbox->lock);
        m_outbox->jobs.push_back({std::move(line), std::move(done)});
    }
    m_outbox->ready.notify_one();
}

void SocketServer::startWriter()
{
    // Holds the outbox, not the server: a server that goes away ends the thread by closing it.
    std::thread([outbox = m_outbox, weak = weak_from_this()] {
        for (;;) {
            Outbox::Job job;
            {
                std::unique_lock lock(outbox->lock);
                outbox->ready.wait(lock, [&] { return outbox->closed || !outbox->jobs.empty(); });
                if (outbox->jobs.empty())
                    return;
                job = std::move(outbox->jobs.front());
                outbox->jobs.pop_front();
            }
            bool delivered = false;
            if (const auto server = weak.lock())
                delivered = server->writeToEveryClient(job.line);
            QCoreApplication *app = QCoreApplication::instance();
            if (job.done && app)
                QMetaObject::invokeMethod(
                    app, [done = std::move(job.done), delivered] { done(delivered); }, Qt::QueuedConnection);
        }
    }).detach();
}

bool SocketServer::writeToEveryClient(const QByteArray &line)
{
    struct Progress {
        int fd;
        qsizetype written = 0;
    };
    std::vector<Progress> unfinished;
    {
        std::lock_guard lock(m_clientsLock);
        for (const int fd : m_clientFDs)
            unfinished.push_back({fd});
    }
    using Clock = std::chrono::steady_clock;
    // Every client gets the same time at once, so clients that never read cost one bound, not one each.
    const auto deadline = Clock::now() + writeTimeout;
    bool delivered = false;
    std::vector<pollfd> waiters;
    for (;;) {
        // Writes what each socket takes now; keeps those that are full for the wait below.
        std::erase_if(unfinished, [&](Progress &client) {
            while (client.written < line.size()) {
                const ssize_t count = ::send(client.fd, line.constData() + client.written,
                                             static_cast<size_t>(line.size() - client.written),
                                             MSG_NOSIGNAL | MSG_DONTWAIT);
                if (count > 0)
                    client.written += count;
                else if (count < 0 && errno == EINTR)
                    continue;
                else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    return false;
                else
                    return true; // gone; its reader removes it
            }
            delivered = true;
            return true;
        });
        if (unfinished.empty())
            return delivered;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        waiters.clear();
        for (const Progress &client : unfinished)
            waiters.push_back({client.fd, POLLOUT, 0});
        const int ready = left.count() > 0 ? ::poll(waiters.data(), waiters.size(), static_cast<int>(left.count())) : 0;
        if (ready > 0 || (ready < 0 && errno == EINTR))
            continue;
        // A half-written line would corrupt a client's stream: end those connections; their readers
        // then remove and close the descriptors.
        for (const Progress &client : unfinished) {
            ::shutdown(client.fd, SHUT_RDWR);
            log(QStringLiteral("socket: dropped slow client (write timed out)"));
        }
        return delivered;
    }
}

void SocketServer::stop()
{
    std::optional<SocketLock> claim;
    {
        std::lock_guard lock(m_stateLock);
        m_running = false;
        m_stopped = true;
        claim = std::move(m_claim);
        m_claim.reset();
    }
    {
        // Readers waiting for room give up; what is queued is still handed out.
        std::lock_guard lock(m_readsLock);
        m_readsClosed = true;
    }
    m_readTaken.notify_all();
    if (const int fd = m_listenFD.exchange(-1); fd >= 0) {
        // shutdown wakes the thread blocked in accept; close alone would not on Linux.
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    {
        std::lock_guard lock(m_clientsLock);
        for (const int fd : m_clientFDs) {
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
        m_clientFDs.clear();
    }
    // Only the holder of the claim may remove the socket: without it the file belongs to another
    // instance, or to a setup that has not finished and cleans up after itself.
    if (claim)
        ::unlink(m_path.toUtf8().constData());
}
