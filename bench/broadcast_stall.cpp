// How long the main thread goes without running its event loop while a fill is broadcast to clients
// that never read, and how long until the result comes back; then, while such a write waits for one
// client and another client leaves, how long a fresh client's frame takes to arrive and how many of 50
// non-blocking connects are refused, each beside the same without the write.
// Usage: broadcast_stall [clients…]
#include "UnixSocketClient.h"

#include "ipc/SocketServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Measures how one large broadcast from a socket server in this process affects the thread that
// runs its event loop. For each client count, main calls measure, which starts a server, connects
// that many sockets, broadcasts a single frame and pumps events until the completion callback has
// set the result. Meanwhile a 1 ms ticker turns the gaps between its ticks into the stall figure.
struct Figures {
    qint64 longestStallMs = 0;
    qint64 resultAfterMs = 0;
};

// Far more than a socket buffer holds: every write to a client that never reads meets its time-out.
const FillFrame bigFill{.text = QString(4 * 1024 * 1024, u'x'), .msgId = {}};

void waitUntilListening(SocketServer &server)
{
    bool listening = false;
    server.onLog = [&](const QString &line) {
        listening = listening || line.startsWith(QStringLiteral("socket: listening"));
    };
    server.start();
    while (!listening)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    server.onLog = {};
}

Figures measure(const QString &path, int clients)
{
    const auto server = SocketServer::make(path);
    waitUntilListening(*server);
    std::vector<int> silent;
    for (int i = 0; i < clients; ++i)
        silent.push_back(UnixSocketClient::connectTo(path));
    while (server->clientCount() < static_cast<std::size_t>(clients))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    Figures figures;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { figures.longestStallMs = std::max(figures.longestStallMs, sinceTick.restart()); });
    QElapsedTimer sinceBroadcast;
    std::optional<bool> result;
    sinceTick.start();
    ticker.start();
    sinceBroadcast.start();
    server->broadcast(bigFill, [&](bool delivered) {
        result = delivered;
        figures.resultAfterMs = sinceBroadcast.elapsed();
    });
    figures.longestStallMs = std::max(figures.longestStallMs, sinceTick.restart());
    while (!result)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ticker.stop();
    server->stop();
    for (const int fd : silent)
        ::close(fd);
    return figures;
}

// A server with a client that never reads and one that leaves; with `stuck`, the leaving one goes while
// a broadcast waits for the other.
class LeavingScene {
public:
    LeavingScene(const QString &path, bool stuck)
        : m_server(SocketServer::make(path))
    {
        waitUntilListening(*m_server);
        m_stuck = UnixSocketClient::connectTo(path);
        const int leaving = UnixSocketClient::connectTo(path);
        while (m_server->clientCount() < 2)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (stuck) {
            m_server->broadcast(bigFill, [this](bool) { m_written = true; });
            int queued = 0;
            while (::ioctl(m_stuck, FIONREAD, &queued) == 0 && queued == 0)
                QCoreApplication::processEvents();
        } else {
            m_written = true;
        }
        ::close(leaving);
    }
    ~LeavingScene()
    {
        while (!m_written)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_server->stop();
        ::close(m_stuck);
    }
    LeavingScene(const LeavingScene &) = delete;
    LeavingScene &operator=(const LeavingScene &) = delete;

    SocketServer &server() { return *m_server; }

private:
    std::shared_ptr<SocketServer> m_server;
    int m_stuck = -1;
    bool m_written = false;
};

// Microseconds from a fresh client's connect until its frame reaches onNotify.
qint64 probeMicroseconds(const QString &path, bool stuck)
{
    LeavingScene scene(path, stuck);
    bool arrived = false;
    scene.server().onNotify = [&](const NotifyFrame &) { arrived = true; };
    QElapsedTimer timer;
    timer.start();
    const int probe = UnixSocketClient::connectTo(path);
    UnixSocketClient::sendAll(probe, R"({"type":"notify","sender":"probe","body":"p"})"
                                     "\n");
    while (!arrived)
        QCoreApplication::processEvents();
    const qint64 micros = timer.nsecsElapsed() / 1000;
    ::close(probe);
    return micros;
}

// Of `attempts` non-blocking connects, one a millisecond, how many the full backlog refuses.
int refusedConnects(const QString &path, bool stuck, int attempts)
{
    LeavingScene scene(path, stuck);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toUtf8();
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    std::vector<int> connected;
    int refused = 0;
    for (int i = 0; i < attempts; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0) {
            connected.push_back(fd);
        } else {
            refused += errno == EAGAIN ? 1 : 0;
            ::close(fd);
        }
        ::usleep(1000);
    }
    for (const int fd : connected)
        ::close(fd);
    return refused;
}

QString spread(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return QStringLiteral("%1/%2/%3").arg(values.front()).arg(values[values.size() / 2]).arg(values.back());
}

void measureLeaving(const QTemporaryDir &dir)
{
    constexpr int runs = 3;
    constexpr int attempts = 50;
    for (const bool stuck : {false, true}) {
        std::vector<qint64> probes;
        std::vector<qint64> refusals;
        for (int run = 0; run < runs; ++run) {
            const QString path = dir.filePath(QStringLiteral("l%1%2.sock").arg(stuck).arg(run));
            probes.push_back(probeMicroseconds(path, stuck));
            refusals.push_back(refusedConnects(path + QStringLiteral("c"), stuck, attempts));
        }
        std::printf("%s, a client leaving: probe frame after %s us, %s of %d non-blocking connects refused "
                    "(min/median/max of %d)\n",
                    stuck ? "write stuck on one client" : "no write (control)", qPrintable(spread(probes)),
                    qPrintable(spread(refusals)), attempts, runs);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {20, 100};
    QTemporaryDir dir;
    for (const int clients : counts) {
        const Figures figures = measure(dir.filePath(QStringLiteral("s%1.sock").arg(clients)), clients);
        std::printf("%d clients that never read: main thread's longest stall %lld ms, result after %lld ms\n", clients,
                    figures.longestStallMs, figures.resultAfterMs);
    }
    measureLeaving(dir);
    return 0;
}
