// How long the main thread goes without running its event loop while a fill is broadcast to clients
// that never read, and how long until the result comes back. Usage: broadcast_stall [clients…]
#include "UnixSocketClient.h"

#include "ipc/SocketServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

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

Figures measure(const QString &path, int clients)
{
    const auto server = SocketServer::make(path);
    bool listening = false;
    server->onLog = [&](const QString &line) {
        listening = listening || line.startsWith(QStringLiteral("socket: listening"));
    };
    server->start();
    while (!listening)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::vector<int> silent;
    for (int i = 0; i < clients; ++i)
        silent.push_back(UnixSocketClient::connectTo(path));
    // A connect can succeed before the server has accepted it, so events run until the server
    // counts them all. Otherwise the broadcast could reach fewer clients than the printed figure
    // names.
    while (server->clientCount() < static_cast<std::size_t>(clients))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // Larger than a socket buffer: every write meets its time-out.
    const FillFrame frame{.text = QString(4 * 1024 * 1024, u'x'), .msgId = {}};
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
    server->broadcast(frame, [&](bool delivered) {
        result = delivered;
        figures.resultAfterMs = sinceBroadcast.elapsed();
    });
    // The ticker cannot fire while broadcast itself runs, so this reading counts that time as a
    // stall too. If the call took 40 ms, the figure is at least 40.
    figures.longestStallMs = std::max(figures.longestStallMs, sinceTick.restart());
    while (!result)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ticker.stop();
    server->stop();
    // The clients stay open and unread until the result is in, since closing one earlier would end
    // its stalled write.
    for (const int fd : silent)
        ::close(fd);
    return figures;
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
    return 0;
}
