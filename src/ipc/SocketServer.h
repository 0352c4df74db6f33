#pragma once

#include "ipc/IPCContract.h"
#include "ipc/SocketLock.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <variant>
#include <vector>

// Owns the Unix-domain socket the tool's processes connect to: accepts clients, decodes their notify
// frames line by line and writes reply and fill frames to all of them. Create it with make().
class SocketServer : public std::enable_shared_from_this<SocketServer> {
public:
    // A client whose unfinished line grows past this is dropped.
    static constexpr qsizetype maxPendingBytes = 1048576;
    // What the unfinished lines of all clients may hold together: room for 32 of the longest at once.
    // Past it, the clients holding the most are dropped until the rest fit.
    static constexpr qsizetype maxPendingBytesInAll = 32 * maxPendingBytes;
    // Clients past the bound are turned away as they connect: at most maxClients, and always
    // descriptorReserve descriptors of the soft limit left for the rest of the notifier (settings, tool
    // runs, the state client, windows). The limit is read as serving starts.
    static constexpr std::size_t maxClients = 1024;
    static constexpr std::size_t descriptorReserve = 256;
    static std::size_t clientBound(std::uint64_t softDescriptorLimit);
    // A client that cannot take a whole line within this time is dropped.
    static constexpr std::chrono::milliseconds writeTimeout{200};
    // How long accepting pauses when the process is out of descriptors (or memory).
    static constexpr std::chrono::milliseconds acceptRetryPause{100};
    // The longest socket path, in UTF-8 bytes, that fits the address with its NUL.
    static constexpr qsizetype maxPathBytes = 103;
    // A client is not read while this many of its reads are still queued for the main thread, so a
    // flood waits in the client's socket instead of in memory, ahead of everyone else.
    static constexpr int maxQueuedReadsPerClient = 16;
    // The main thread hands out queued reads for about this long, then lets the event loop run.
    static constexpr std::chrono::milliseconds handOutSlice{4};

    static std::shared_ptr<SocketServer> make(const QString &path);
    ~SocketServer();
    SocketServer(const SocketServer &) = delete;
    SocketServer &operator=(const SocketServer &) = delete;

    // Both run on the main thread, after the event that caused them. Set them before start().
    std::function<void(const NotifyFrame &)> onNotify;
    std::function<void(const QString &)> onLog;

    // Sets up the socket and serves every client on one thread of its own; returns at once.
    void start();
    // Closes every descriptor and, when this server claimed the socket, removes the socket file. There
    // is no restart.
    void stop();
    // Writes one line to every client on the server's writer thread, all clients at once, each within
    // writeTimeout; `done` then learns on the main thread whether at least one took all of it.
    // Broadcasts are written in the order they were made.
    void broadcast(const ReplyFrame &frame, DeliveryHandler done = {});
    void broadcast(const FillFrame &frame, DeliveryHandler done = {});

    QString path() const { return m_path; }
    bool isRunning() const;
    std::size_t clientCount() const;

private:
    // What one read of a client yields for the main thread, in the order of its lines: notify frames,
    // and the log lines about lines that were not.
    using Delivery = std::variant<NotifyFrame, QString>;
    // Counts connections; unlike descriptors, never reused.
    using ClientID = std::uint64_t;
    struct Read {
        ClientID client = 0;
        std::vector<Delivery> deliveries;
    };
    // A connection as the socket thread sees it: the unfinished line it has sent so far.
    struct Client {
        int fd = -1;
        ClientID id = 0;
        QByteArray pending;
    };

    // Broadcasts waiting for the writer thread. Shared with that thread, which outlives no server
    // longer than the broadcast it is writing.
    struct Outbox {
        struct Job {
            QByteArray line;
            DeliveryHandler done;
        };
        std::mutex lock;
        std::condition_variable ready;
        std::deque<Job> jobs;
        bool closed = false;
    };

    explicit SocketServer(const QString &path);
    void startWriter();
    void broadcastLine(QByteArray line, DeliveryHandler done);
    // On the writer thread: true when at least one client took the whole line.
    bool writeToEveryClient(const QByteArray &line);
    bool writeToClients(const QByteArray &line, const std::set<int> &fds);
    void bindAndListen();
    // The socket thread: one poll over the listening socket and every client.
    void serve(int listenFD, int wakeFD);
    struct AcceptRound {
        std::size_t accepted = 0;
        std::size_t refused = 0;
        // The errno that ended it (EAGAIN: none waits any more).
        int error = 0;
    };
    // Accepts every waiting connection; those past `bound` are closed at once.
    AcceptRound acceptClients(int listenFD, std::vector<Client> &clients, ClientID &nextID, std::size_t bound);
    // Reads what the client sent; false when it is done with (closed, failed, or overlong line).
    bool readClient(Client &client);
    // `held` is what the unfinished lines of all clients hold.
    void dropClient(Client &client, qsizetype &held);
    void dropLargestPending(std::vector<Client> &clients, qsizetype &held);
    void handleLine(const QByteArray &line, Read &read) const;
    // Queues the read for the main thread.
    void queueRead(Read read);
    // On the main thread: delivers queued reads, oldest first, for one slice of time.
    void handOutReads();
    void deliver(const Read &read);
    void removeClient(int fd);
    void wakeSocketThread();
    void log(const QString &message);

    const QString m_path;
    // Wakes the socket thread's poll: a client has room for reads again, or stop() was called. The
    // socket thread closes it as it ends.
    std::mutex m_wakeLock;
    int m_wakeFD = -1;
    mutable std::mutex m_clientsLock;
    std::set<int> m_clientFDs;
    // The descriptors the broadcast being written goes to. A client among them that leaves meanwhile is
    // only shut down, and closed once the write is done, so a write never reaches a descriptor that was
    // closed and reused, and closing a client never waits for a write. Both under m_clientsLock.
    std::set<int> m_writingTo;
    std::vector<int> m_closeAfterWrite;
    mutable std::mutex m_stateLock;
    bool m_running = false;
    bool m_stopped = false;
    std::optional<SocketLock> m_claim; // held while listening

    // Reads waiting for the main thread, across all clients in the order they were read.
    std::mutex m_readsLock;
    std::deque<Read> m_reads;
    std::unordered_map<ClientID, int> m_queuedReads;
    bool m_handOutPosted = false;
    bool m_readsClosed = false;

    const std::shared_ptr<Outbox> m_outbox = std::make_shared<Outbox>();
    std::once_flag m_writerStarted; // with the first line to write
};
