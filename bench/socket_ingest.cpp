// Frames per second through the socket server into onNotify on the main thread, beside a bare decoding
// loop of the same frames. Usage: socket_ingest [frames per client]
// With `partial [clients]`: the memory and processor time the server takes while every client (1,000 by
// default, in a process of their own) sends just under 1 MiB without a line feed and stays.
#include "UnixSocketClient.h"

#include "ipc/SocketServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each call fills every %1 with the client and every %2 with the index, so frameLine(3, 7) has the
// msgId "m-3-7". The line feed at the end is what separates frames in the stream.
QByteArray frameLine(int client, int index)
{
    return QStringLiteral(
               R"({"type":"notify","sender":"agent-%1","title":"构建完成","body":"第 %2 条消息：tests passed in 3.2s, see https://ci.example/run/%2","msgId":"m-%1-%2","focused":false,"hasCode":true,"codeText":"npm test -- --watch"})")
               .arg(client)
               .arg(index)
               .toUtf8() +
           '\n';
}

// Times NotifyFrame::decode alone, without its line feed, as the baseline for socketRate. Counting
// the results also checks that each frame decoded.
double decodeRate(const std::vector<QByteArray> &lines)
{
    QElapsedTimer timer;
    timer.start();
    std::size_t decoded = 0;
    for (const QByteArray &line : lines)
        decoded += NotifyFrame::decode(line.chopped(1)).has_value() ? 1 : 0;
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (decoded != lines.size())
        std::fprintf(stderr, "decode failed\n");
    return static_cast<double>(lines.size()) / seconds;
}

// Runs server and writers in one process and returns frames per second, from before the first
// writer starts until the last expected frame has reached onNotify.
double socketRate(const QString &path, int clients, int perClient)
{
    const auto server = SocketServer::make(path);
    bool listening = false;
    qint64 received = 0;
    // The log line is the only sign used here that the socket accepts connections; a writer that
    // connected earlier would be refused.
    server->onLog = [&](const QString &line) {
        listening = listening || line.startsWith(QStringLiteral("socket: listening"));
    };
    server->onNotify = [&](const NotifyFrame &) { ++received; };
    server->start();
    while (!listening)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // Built before the timer starts, so formatting is not measured. The vector has its full size
    // from the start and is not resized, so the references the writers hold stay valid.
    std::vector<QByteArray> payloads(static_cast<size_t>(clients));
    for (int c = 0; c < clients; ++c) {
        for (int i = 0; i < perClient; ++i)
            payloads[static_cast<size_t>(c)] += frameLine(c, i);
    }
    const qint64 expected = static_cast<qint64>(clients) * perClient;
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> writers;
    for (int c = 0; c < clients; ++c) {
        // The init-capture picks this client's payload while the thread is being created;
        // capturing c by reference would let the thread see a later value.
        writers.emplace_back([&path, &payload = payloads[static_cast<size_t>(c)]] {
            const int fd = UnixSocketClient::connectTo(path);
            if (fd < 0)
                return;
            UnixSocketClient::sendAll(fd, payload);
            ::close(fd);
        });
    }
    // The callbacks need this thread's event loop, so it keeps turning while the writers send;
    // joining them first would leave it idle.
    while (received < expected)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    for (std::thread &writer : writers)
        writer.join();
    server->stop();
    return static_cast<double>(expected) / seconds;
}

// The clients of the partial-line run, forked before any thread exists: system calls only.
class PartialLineClients {
public:
    // Forks at once, but the child waits in run() for a byte on the go pipe, so the server can be
    // started in between.
    PartialLineClients(const QByteArray &path, int clients)
        : m_clients(clients)
    {
        m_address.sun_family = AF_UNIX;
        std::memcpy(m_address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        int go[2];
        int done[2];
        if (::pipe(go) != 0 || ::pipe(done) != 0)
            std::exit(1);
        m_pid = ::fork();
        // run() never returns, so the child does not carry on into the caller's code with a copy
        // of this object.
        if (m_pid == 0) {
            ::close(go[1]);
            ::close(done[0]);
            run(go[0], done[1]);
        }
        ::close(go[0]);
        ::close(done[1]);
        m_go = go[1];
        m_done = done[0];
    }
    // The child sleeps for good once it has sent everything, so it has to be killed; waiting for
    // it then leaves no zombie.
    ~PartialLineClients()
    {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    // A copy would signal and wait for the same child a second time.
    PartialLineClients(const PartialLineClients &) = delete;
    PartialLineClients &operator=(const PartialLineClients &) = delete;

    // Starts them and waits until every one has sent its bytes and a last one a frame; how many of them
    // the server cut off meanwhile.
    int sendAll()
    {
        (void)!::write(m_go, "g", 1);
        // Stays -1 if no count comes back from the child.
        int cutOff = -1;
        (void)!::read(m_done, &cutOff, sizeof(cutOff));
        return cutOff;
    }

private:
    [[noreturn]] void run(int go, int done)
    {
        char ignored = 0;
        (void)!::read(go, &ignored, 1);
        // One byte short of 1 MiB (1048576 - 1), and static to keep it off the stack.
        static char bytes[1048575];
        std::memset(bytes, 'x', sizeof(bytes));
        int cutOff = 0;
        for (int i = 0; i < m_clients; ++i) {
            // The descriptor is deliberately left open: the server must go on holding the
            // unfinished line. A failed connection counts as cut off, as does a short send.
            const int fd = connected();
            if (fd < 0 || ::send(fd, bytes, sizeof(bytes), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(bytes)))
                ++cutOff;
        }
        const char frame[] = "{\"type\":\"notify\",\"sender\":\"last\",\"body\":\"b\"}\n";
        (void)!::send(connected(), frame, sizeof(frame) - 1, MSG_NOSIGNAL);
        (void)!::write(done, &cutOff, sizeof(cutOff));
        // Exiting would close every connection before the server's figures are taken.
        for (;;)
            ::pause();
    }

    int connected()
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        return ::connect(fd, reinterpret_cast<const sockaddr *>(&m_address), sizeof(m_address)) == 0 ? fd : -1;
    }

    const int m_clients;
    // Zeroed, so the bytes after the copied path terminate it.
    sockaddr_un m_address{};
    pid_t m_pid = -1;
    int m_go = -1;
    int m_done = -1;
};

// VmHWM is the highest resident size so far and does not fall when memory is freed. A line "VmHWM:
// 20480 kB" gives 20480; -1 means it could not be read.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// User plus system time of all threads in this process; the forked clients are not included.
double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The order matters: the limit is raised before the fork so that the child inherits it, and the
// fork comes before QCoreApplication.
int partialLines(int argc, char *argv[])
{
    const int clients = argc > 2 ? std::atoi(argv[2]) : 1000;
    // Their descriptors and the server's own.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("p.sock")).toUtf8();
    PartialLineClients crowd(path, clients);

    QCoreApplication app(argc, argv);
    const auto server = SocketServer::make(QString::fromUtf8(path));
    bool listening = false;
    bool last = false;
    int dropped = 0;
    server->onLog = [&](const QString &line) {
        listening = listening || line.startsWith(QStringLiteral("socket: listening"));
        dropped += line.startsWith(QStringLiteral("socket: dropped")) ? 1 : 0;
    };
    server->onNotify = [&](const NotifyFrame &frame) { last = last || frame.sender == QStringLiteral("last"); };
    server->start();
    while (!listening)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const qint64 residentBefore = peakResidentKiB();
    const double processorBefore = processorSeconds();
    QElapsedTimer timer;
    timer.start();
    // Blocks this thread until all clients have sent; events are processed again only in the loop
    // below, which ends at the frame from "last".
    const int cutOff = crowd.sendAll();
    while (!last)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double wall = static_cast<double>(timer.elapsed()) / 1000;
    // One is subtracted for the connection that sent the "last" frame. Dropped is counted from the
    // server's log, cut off from the clients' own failed sends.
    std::printf("%d clients, each 1048575 bytes without a line feed: peak resident %.1f MiB (%.1f MiB before), "
                "processor %.2f s, wall %.2f s; %zu still connected, %d dropped (%d cut off)\n",
                clients, static_cast<double>(peakResidentKiB()) / 1024, static_cast<double>(residentBefore) / 1024,
                processorSeconds() - processorBefore, wall, server->clientCount() - 1, dropped, cutOff);
    server->stop();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Writing to a connection the server has closed then returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], "partial") == 0)
        return partialLines(argc, argv);
    QCoreApplication app(argc, argv);
    const int perClient = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;

    for (const int clients : {1, 8}) {
        // The total is shared out: 100000 frames are 12500 each for 8 clients. A remainder is left
        // out, which is why clients * each is printed.
        const int each = perClient / clients;
        std::vector<QByteArray> lines;
        for (int c = 0; c < clients; ++c) {
            for (int i = 0; i < each; ++i)
                lines.push_back(frameLine(c, i));
        }
        const double bare = decodeRate(lines);
        const double viaSocket = socketRate(dir.filePath(QStringLiteral("b%1.sock").arg(clients)), clients, each);
        // A ratio of 0.75 means the socket path reaches three quarters of the bare decoding rate.
        std::printf("%d client(s), %d frames: socket path %.0f frames/s, bare decoding %.0f frames/s, ratio %.2f\n",
                    clients, clients * each, viaSocket, bare, viaSocket / bare);
    }
    return 0;
}
