/*
 * Takes connections on a Unix socket, turns the lines that arrive into calls on the main thread
 * and writes lines back to every client. The socket thread sets up, polls, reads and decodes; its
 * results wait in m_reads until the main thread hands them out in short slices. Outgoing lines
 * wait in the outbox for a writer thread. The set m_clientFDs links the threads, and a descriptor
 * in use by a write is closed by the writer alone. start() begins the work; stop() ends it for
 * good, as a later set-up finds m_stopped and undoes itself.
 */
#include "ipc/SocketServer.h"

#include "common/PrivateFolders.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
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
    // Queued even when the caller is on the main thread, so a caller may hold a lock that `job`
    // itself takes. The weak pointer keeps a waiting call from prolonging the server's life.
    QMetaObject::invokeMethod(
        app,
        [weak, job = std::move(job)] {
            if (const auto server = weak.lock())
                job(*server);
        },
        Qt::QueuedConnection);
}

QString errnoText(int error)
{
    return QString::number(error);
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

// The server must be owned by a shared_ptr: weak_from_this() is how its threads and queued calls
// find it, and on any other object it would be empty and every job silently dropped.
std::shared_ptr<SocketServer> SocketServer::make(const QString &path)
{
    return std::shared_ptr<SocketServer>(new SocketServer(path));
}

SocketServer::SocketServer(const QString &path)
    : m_path(path)
{
}

SocketServer::~SocketServer()
{
    {
        // Set under the lock so that the writer cannot check `closed`, miss the change and then
        // sleep through the notification.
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
    // The thread owns nothing until it runs, but then holds a strong reference for as long as
    // bindAndListen() serves. Giving up the other references therefore does not end a listening
    // server; stop() does.
    std::thread([weak = weak_from_this()] {
        pthread_setname_np(pthread_self(), "socket listener");
        if (const auto server = weak.lock()) {
            server->bindAndListen();
        }
    }).detach();
}

void SocketServer::bindAndListen()
{
    // First, so that a path that can never be bound leaves no folder and no lock file behind.
    const QByteArray pathBytes = m_path.toUtf8();
    if (pathBytes.size() > maxPathBytes) {
        log(QStringLiteral("socket: path too long (") + QString::number(pathBytes.size()) + QStringLiteral(" > ") +
            QString::number(maxPathBytes) + QStringLiteral(") — IPC disabled"));
        return;
    }
    const QString directory = QFileInfo(m_path).path();
    if (!PrivateFolders::make(directory)) {
        log(QStringLiteral("socket: cannot create dir ") + directory + QStringLiteral(": ") +
            QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(" — IPC disabled, app still runs"));
        return;
    }
    if (const QString fault = directoryFault(directory); !fault.isEmpty()) {
        log(QStringLiteral("socket: refusing dir ") + directory + QStringLiteral(" (") + fault +
            QStringLiteral(") — IPC disabled, app still runs"));
        return;
    }
    SocketLock::Refusal refusal;
    // Must come before the unlink below: bind() fails on a path that exists, so a leftover socket
    // has to go, and only the claim shows that no other instance is serving it. Until it moves to
    // m_claim the claim is a local, so each early return gives the lock up again.
    std::optional<SocketLock> claim = SocketLock::acquire(m_path, &refusal);
    if (!claim) {
        if (refusal.error != 0)
            log(QStringLiteral("socket: cannot lock ") + SocketLock::lockPath(m_path) + QStringLiteral(" (errno ") +
                errnoText(refusal.error) + QStringLiteral(") — IPC disabled, app still runs"));
        else
            log(QStringLiteral("socket: another instance (pid ") +
                (refusal.holder ? QString::number(*refusal.holder) : QStringLiteral("unknown")) +
                QStringLiteral(") holds ") + m_path + QStringLiteral(" — IPC disabled, app still runs"));
        return;
    }
    ::unlink(pathBytes.constData());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        log(QStringLiteral("socket: socket() failed (errno ") + errnoText(errno) +
            QStringLiteral(") — IPC disabled, app still runs"));
        return;
    }

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The length check at the top is what bounds this copy.
    std::memcpy(address.sun_path, pathBytes.constData(), static_cast<size_t>(pathBytes.size()));

    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        log(QStringLiteral("socket: bind() failed at ") + m_path + QStringLiteral(" (errno ") + errnoText(errno) +
            QStringLiteral(") — IPC disabled, app still runs"));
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
    // Lets other threads interrupt poll(): stop() to end the loop, handOutReads() to have a full
    // client read again.
    const int wakeFD = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFD < 0) {
        log(QStringLiteral("socket: eventfd() failed (errno ") + errnoText(errno) + QStringLiteral(") — IPC disabled"));
        ::close(fd);
        ::unlink(pathBytes.constData());
        return;
    }
    {
        // Checking m_stopped and publishing the claim happen under one lock, so exactly one side
        // removes the socket: a stop() that came earlier leaves it to this branch, a later one
        // finds m_claim and does it itself. m_wakeLock is taken inside m_stateLock; taking them
        // the other way round elsewhere could deadlock.
        std::lock_guard lock(m_stateLock);
        if (m_stopped) {
            // stop() came while the socket was being set up.
            ::close(fd);
            ::close(wakeFD);
            ::unlink(pathBytes.constData());
            return;
        }
        m_running = true;
        m_claim = std::move(claim);
        std::lock_guard wake(m_wakeLock);
        m_wakeFD = wakeFD;
    }
    log(QStringLiteral("socket: listening at ") + m_path);
    serve(fd, wakeFD);
}

// The two formulas meet without a drop: a limit of exactly twice the reserve is halved to one
// reserve, and one descriptor more gives the reserve plus one by subtraction. An unlimited setting
// ends at maxClients.
std::size_t SocketServer::clientBound(std::uint64_t softDescriptorLimit)
{
    // A limit too low for the whole reserve still gives clients half of it.
    const std::uint64_t room =
        softDescriptorLimit > 2 * descriptorReserve ? softDescriptorLimit - descriptorReserve : softDescriptorLimit / 2;
    return static_cast<std::size_t>(std::min<std::uint64_t>(maxClients, room));
}

// Each round builds the poll list, waits, reads the ready clients once, enforces the shared memory
// bound, erases dropped clients and accepts new ones last. `clients` belongs to this thread alone
// and needs no lock; other threads see only m_clientFDs. After the loop this thread releases the
// remaining clients, the listener and the wake descriptor.
void SocketServer::serve(int listenFD, int wakeFD)
{
    using Clock = std::chrono::steady_clock;
    std::vector<Client> clients;
    ClientID nextID = 0;
    rlimit descriptors{};
    ::getrlimit(RLIMIT_NOFILE, &descriptors);
    const std::size_t bound = clientBound(descriptors.rlim_cur);
    bool refusing = false;
    // The sum of the capacities, not the sizes, of all pending buffers, since capacity is the
    // memory really taken. Every change to a buffer has to be booked here.
    qsizetype held = 0;
    // Out of descriptors or memory for now: clients that leave give them back, so accepting pauses and
    // tries again instead of ending; one log line per such episode.
    std::optional<Clock::time_point> pausedUntil;
    bool paused = false;
    // Goes false for good after an accept error that waiting would not cure; clients already
    // connected are still served.
    bool accepting = true;
    std::vector<pollfd> polled;
    while (isRunning()) {
        if (pausedUntil && Clock::now() >= *pausedUntil)
            pausedUntil.reset();
        const bool listening = accepting && !pausedUntil;
        // The order is fixed: the wake descriptor at 0, the listener at 1 and client i at i + 2.
        // The read loop below relies on it.
        polled.clear();
        polled.push_back({wakeFD, POLLIN, 0});
        // poll() skips negative descriptors: a paused listener, and clients whose reads are still queued.
        polled.push_back({listening ? listenFD : -1, POLLIN, 0});
        {
            std::lock_guard lock(m_readsLock);
            for (const Client &client : clients) {
                // A client at its bound of queued reads is not polled, so its data stays in the
                // kernel and slows the sender down instead of filling this process. If room
                // appears after this look, the wake-up stays counted in the eventfd and the next
                // poll() returns at once.
                const auto queued = m_queuedReads.find(client.id);
                const bool hasRoom = queued == m_queuedReads.end() || queued->second < maxQueuedReadsPerClient;
                polled.push_back({hasRoom ? client.fd : -1, POLLIN, 0});
            }
        }
        // Rounded up: with 0.4 ms left, rounding down would give 0 and the loop would spin until
        // the pause is over. Without a pause, -1 waits for an event however long it takes.
        const int timeout =
            pausedUntil
                ? static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*pausedUntil - Clock::now()).count())
                : -1;
        if (::poll(polled.data(), polled.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            log(QStringLiteral("socket: poll() failed (errno ") + errnoText(errno) + QStringLiteral(")"));
            break;
        }
        // Resets the counter, which would otherwise make every later poll() return at once.
        // Nothing else is due here: the next round checks isRunning() and builds the list afresh.
        if (polled[0].revents != 0) {
            eventfd_t ignored = 0;
            ::eventfd_read(wakeFD, &ignored);
        }
        // Clients accepted below are polled from the next round on.
        const std::size_t polledClients = clients.size();
        for (std::size_t i = 0; i < polledClients; ++i) {
            if (polled[i + 2].fd < 0 || polled[i + 2].revents == 0)
                continue;
            Client &client = clients[i];
            // Reading can grow the buffer or shrink it, so the difference may be negative. It is
            // booked before dropClient(), which subtracts the whole new capacity.
            const qsizetype before = client.pending.capacity();
            const bool keep = readClient(client);
            held += client.pending.capacity() - before;
            if (!keep)
                dropClient(client, held);
        }
        dropLargestPending(clients, held);
        // Dropped clients were only marked with descriptor -1 until now; erasing them inside the
        // loop would have shifted the others away from their poll entries.
        std::erase_if(clients, [](const Client &client) { return client.fd < 0; });
        if (!listening || polled[1].revents == 0)
            continue;
        const AcceptRound round = acceptClients(listenFD, clients, nextID, bound);
        if (round.accepted > 0) {
            // Both flags are cleared before the test, because a short-circuited || would leave the
            // second one set.
            const bool wasPaused = std::exchange(paused, false);
            const bool wasRefusing = std::exchange(refusing, false);
            if (wasPaused || wasRefusing)
                log(QStringLiteral("socket: accepting again"));
        }
        if (round.refused > 0 && !std::exchange(refusing, true))
            log(QStringLiteral("socket: too many clients (%1) — new connections dropped until one leaves").arg(bound));
        const int error = round.error;
        // The waiting connection keeps the listener readable, so without the pause poll() would
        // return at once and accept would fail again, over and over.
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
            if (!std::exchange(paused, true))
                log(QStringLiteral("socket: accept() failed (errno ") + errnoText(error) +
                    QStringLiteral(") — paused, retrying every %1 ms").arg(acceptRetryPause.count()));
            pausedUntil = Clock::now() + acceptRetryPause;
        } else if (error != EAGAIN && error != EWOULDBLOCK && error != EINTR) {
            if (isRunning())
                log(QStringLiteral("socket: accept() failed (errno ") + errnoText(error) + QStringLiteral(")"));
            // EAGAIN, the usual end of a round, means that no connection is waiting. Any other
            // error that gets here would repeat at once if the listener stayed in the poll list.
            accepting = false;
        }
    }
    for (const Client &client : clients)
        removeClient(client.fd);
    ::close(listenFD);
    // Under the lock, so that wakeSocketThread() can never write to a number that has been closed
    // and perhaps given to another file.
    std::lock_guard lock(m_wakeLock);
    ::close(std::exchange(m_wakeFD, -1));
}

// Accepts until accept4() fails, so the round always carries an errno. With a bound of 64, 62
// clients and five waiting connections it reports two accepted, three refused and EAGAIN.
SocketServer::AcceptRound SocketServer::acceptClients(int listenFD, std::vector<Client> &clients, ClientID &nextID,
                                                      std::size_t bound)
{
    AcceptRound round;
    for (;;) {
        const int fd = ::accept4(listenFD, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            round.error = errno;
            return round;
        }
        // Connections over the bound are taken and closed, since leaving them in the backlog would
        // keep the listener readable and poll() returning.
        if (clients.size() >= bound) {
            ::close(fd);
            ++round.refused;
            continue;
        }
        {
            std::lock_guard lock(m_clientsLock);
            m_clientFDs.insert(fd);
        }
        // Descriptor numbers are reused but these identifiers are not, so reads still queued for a
        // client that left are never counted against its successor.
        clients.push_back({fd, nextID++, {}});
        ++round.accepted;
    }
}

// Takes at most one buffer per call, so that a busy client cannot starve the others, and returns
// false when the client has to be dropped. With "ab" pending, reading "c", a line feed, "de", a
// line feed and "f" handles "abc" and "de" and keeps "f". When the connection ends, an unfinished
// line is discarded.
bool SocketServer::readClient(Client &client)
{
    char buffer[4096];
    const ssize_t count = ::read(client.fd, buffer, sizeof(buffer));
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    if (count <= 0)
        return false;
    // Only the bytes just read can hold a line feed.
    qsizetype searchFrom = client.pending.size();
    // Doubles as a line grows, but never past the longest line allowed and one read.
    if (const qsizetype needed = client.pending.size() + count; needed > client.pending.capacity())
        client.pending.reserve(std::min<qsizetype>(maxPendingBytes + qsizetype(sizeof(buffer)), 2 * needed));
    client.pending.append(buffer, count);
    // Collects everything that this one read yields, so the bound on queued reads counts calls of
    // read(), not lines. A read that completes nothing worth telling is not queued.
    Read read{client.id, {}};
    qsizetype start = 0;
    for (qsizetype newline; (newline = client.pending.indexOf('\n', searchFrom)) != -1;
         start = searchFrom = newline + 1) {
        if (newline > start)
            handleLine(client.pending.sliced(start, newline - start), read);
    }
    // What is left is less than one read: a buffer of its own size lets a long line's memory go.
    if (start > 0)
        client.pending = client.pending.sliced(start);
    // Tests only the unfinished rest, after complete lines have been taken out; those are still
    // delivered, ahead of the message about the drop.
    const bool overflow = client.pending.size() > maxPendingBytes;
    if (overflow)
        read.deliveries.emplace_back(
            QStringLiteral("socket: dropped client (no line feed within %1 bytes)").arg(maxPendingBytes));
    if (!read.deliveries.empty())
        queueRead(std::move(read));
    return !overflow;
}

// Only marks the client, with descriptor -1; the caller's loop erases it later. The capacity is
// subtracted first, because clearing the buffer sets it to zero.
void SocketServer::dropClient(Client &client, qsizetype &held)
{
    held -= client.pending.capacity();
    client.pending = QByteArray();
    removeClient(std::exchange(client.fd, -1));
}

void SocketServer::dropLargestPending(std::vector<Client> &clients, qsizetype &held)
{
    // With capacities of 6, 3 and 1 and a bound of 8, only the client holding 6 goes and 4 remain.
    // Each pass lowers `held`, but only while it equals the true sum: if it were too high, the
    // loop could run out of clients and dereference end().
    while (held > maxPendingBytesInAll) {
        const auto largest = std::max_element(clients.begin(), clients.end(), [](const Client &a, const Client &b) {
            return a.pending.capacity() < b.pending.capacity();
        });
        log(QStringLiteral("socket: dropped client (unfinished lines of all clients over %1 bytes)")
                .arg(maxPendingBytesInAll));
        dropClient(*largest, held);
    }
}

void SocketServer::queueRead(Read read)
{
    std::lock_guard lock(m_readsLock);
    if (m_readsClosed)
        return;
    ++m_queuedReads[read.client];
    m_reads.push_back(std::move(read));
    // At most one hand-out is posted at a time: three reads queued before the main thread gets to
    // run cause a single call. Posting under m_readsLock cannot deadlock, as the call never runs
    // inline.
    if (!std::exchange(m_handOutPosted, true))
        onMainThread(weak_from_this(), [](SocketServer &server) { server.handOutReads(); });
}

void SocketServer::wakeSocketThread()
{
    std::lock_guard lock(m_wakeLock);
    // Does nothing before the socket is set up and after the loop has ended, when the descriptor
    // is -1.
    if (m_wakeFD >= 0)
        ::eventfd_write(m_wakeFD, 1);
}

void SocketServer::handOutReads()
{
    // Posted events that came in meanwhile (a bus call, a click) wait at most one slice.
    const QDeadlineTimer slice(handOutSlice, Qt::PreciseTimer);
    for (;;) {
        Read read;
        bool roomAgain = false;
        {
            std::lock_guard lock(m_readsLock);
            if (m_reads.empty()) {
                // Cleared under the same lock as the check for emptiness, so a read queued at this
                // moment is either seen here or posts a new hand-out.
                m_handOutPosted = false;
                return;
            }
            read = std::move(m_reads.front());
            m_reads.pop_front();
            if (const auto queued = m_queuedReads.find(read.client); queued != m_queuedReads.end()) {
                // Compares the count before the decrement, so only the step down from the bound
                // wakes the socket thread; for smaller counts the client is being polled already.
                // Entries that reach zero go, which also clears away clients that have left.
                roomAgain = queued->second-- == maxQueuedReadsPerClient;
                if (queued->second <= 0)
                    m_queuedReads.erase(queued);
            }
        }
        // The socket thread reads a client again once it has room.
        if (roomAgain)
            wakeSocketThread();
        // Runs without the lock, so handlers may take their time or call back into the server
        // while the socket thread goes on queueing.
        deliver(read);
        // Checked after a delivery, so every slice makes progress. m_handOutPosted stays true,
        // because the next call is posted right here.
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
    std::lock_guard lock(m_clientsLock);
    m_clientFDs.erase(fd);
    // The writer uses its descriptors without holding the lock. Closing one now would free its
    // number for a new connection, which could then receive the rest of a line meant for the old
    // one.
    if (!m_writingTo.contains(fd)) {
        ::close(fd);
        return;
    }
    // The write sees the connection end at once and closes the descriptor when it is done.
    ::shutdown(fd, SHUT_RDWR);
    m_closeAfterWrite.push_back(fd);
}

void SocketServer::handleLine(const QByteArray &line, Read &read) const
{
    auto frame = NotifyFrame::decode(line);
    // Reports only the length of such a line, not its content. The connection stays open, and
    // frames of another type are passed over without a log line.
    if (!frame) {
        read.deliveries.emplace_back(QStringLiteral("socket: ignored unparseable frame (") +
                                     QString::number(line.size()) + QStringLiteral(" bytes)"));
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
    // A notifier that never answers needs no thread for it.
    std::call_once(m_writerStarted, [this] { startWriter(); });
    {
        std::lock_guard lock(m_outbox->lock);
        // A single thread empties this queue from the front, so lines reach each client in the
        // order of the calls and never mix.
        m_outbox->jobs.push_back({std::move(line), std::move(done)});
    }
    m_outbox->ready.notify_one();
}

void SocketServer::startWriter()
{
    // Holds the outbox, not the server: a server that goes away ends the thread by closing it.
    std::thread([outbox = m_outbox, weak = weak_from_this()] {
        pthread_setname_np(pthread_self(), "socket writer");
        for (;;) {
            Outbox::Job job;
            {
                std::unique_lock lock(outbox->lock);
                outbox->ready.wait(lock, [&] { return outbox->closed || !outbox->jobs.empty(); });
                // Reached with `closed` set and nothing left to do. Jobs still queued at closing
                // are taken first; with the server gone they write nothing and report false to
                // their handlers.
                if (outbox->jobs.empty())
                    return;
                job = std::move(outbox->jobs.front());
                outbox->jobs.pop_front();
            }
            bool delivered = false;
            // The strong reference lasts only for the write. It may be the last one, in which case
            // the destructor runs here and takes the outbox lock, so that lock must not be held at
            // this point.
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
    std::set<int> fds;
    {
        std::lock_guard lock(m_clientsLock);
        // Works on a copy so that the lock is free during a write that may wait. m_writingTo tells
        // removeClient() which descriptors to leave open until the end of this function.
        fds = m_writingTo = m_clientFDs;
    }
    const bool delivered = writeToClients(line, fds);
    std::lock_guard lock(m_clientsLock);
    for (const int fd : m_closeAfterWrite)
        ::close(fd);
    m_closeAfterWrite.clear();
    m_writingTo.clear();
    return delivered;
}

// True once at least one socket has taken the whole line; that says the kernel accepted it, not
// that the process has read it.
bool SocketServer::writeToClients(const QByteArray &line, const std::set<int> &fds)
{
    struct Progress {
        int fd;
        qsizetype written = 0;
    };
    std::vector<Progress> unfinished;
    for (const int fd : fds)
        unfinished.push_back({fd});
    using Clock = std::chrono::steady_clock;
    // Every client gets the same time at once, so clients that never read cost one bound, not one each.
    const auto deadline = Clock::now() + writeTimeout;
    bool delivered = false;
    std::vector<pollfd> waiters;
    for (;;) {
        // Writes what each socket takes now; keeps those that are full for the wait below.
        std::erase_if(unfinished, [&](Progress &client) {
            while (client.written < line.size()) {
                // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE, which would
                // by default end the process.
                const ssize_t count =
                    ::send(client.fd, line.constData() + client.written,
                           static_cast<size_t>(line.size() - client.written), MSG_NOSIGNAL | MSG_DONTWAIT);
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
        // With no time left poll() is skipped and the result counts as a timeout. A positive
        // result sends every unfinished client round the loop again, where a broken connection
        // fails in send() and leaves the list.
        const int ready = left.count() > 0 ? ::poll(waiters.data(), waiters.size(), static_cast<int>(left.count())) : 0;
        if (ready > 0 || (ready < 0 && errno == EINTR))
            continue;
        // A half-written line would corrupt a client's stream: end those connections; the socket
        // thread then removes and closes the descriptors.
        for (const Progress &client : unfinished) {
            ::shutdown(client.fd, SHUT_RDWR);
            log(QStringLiteral("socket: dropped slow client (write timed out)"));
        }
        return delivered;
    }
}

// Sets the state first and wakes the socket thread afterwards, so the loop finds m_running false
// when it looks. Waits for neither thread. A second call finds no claim and leaves the path alone.
void SocketServer::stop()
{
    // A local, so that the lock is given up only at the very end, after the unlink; released
    // earlier, it could let another instance bind a new socket that the unlink would then remove.
    std::optional<SocketLock> claim;
    {
        std::lock_guard lock(m_stateLock);
        m_running = false;
        m_stopped = true;
        claim = std::move(m_claim);
        // Moving from an optional leaves it engaged with an emptied lock, so it is reset
        // explicitly.
        m_claim.reset();
    }
    {
        // What is queued is still handed out; nothing more is queued.
        std::lock_guard lock(m_readsLock);
        m_readsClosed = true;
    }
    {
        // Ends every connection at once; the socket thread, woken below, closes the descriptors.
        std::lock_guard lock(m_clientsLock);
        // A write going on at this moment fails on these sockets instead of waiting out its time
        // limit.
        for (const int fd : m_clientFDs)
            ::shutdown(fd, SHUT_RDWR);
        m_clientFDs.clear();
    }
    wakeSocketThread();
    // Only the holder of the claim may remove the socket: without it the file belongs to another
    // instance, or to a setup that has not finished and cleans up after itself.
    if (claim)
        ::unlink(m_path.toUtf8().constData());
}
