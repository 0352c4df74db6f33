// Frames per second through the socket server into onNotify on the main thread, beside a bare decoding
// loop of the same frames. Usage: socket_ingest [frames per client]
#include "UnixSocketClient.h"

#include "ipc/SocketServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Builds one newline-terminated frame. Each arg() call replaces every occurrence of the
// lowest-numbered marker left, so client 3 and index 7 give sender agent-3 and msgId m-3-7.
QByteArray frameLine(int client, int index)
{
    return QStringLiteral(
               R"({"type":"notify","sender":"agent-%1","title":"构建完成","body":"第 %2 条消息：tests passed in 3.2s, see https://ci.example/run/%2","msgId":"m-%1-%2","focused":false,"hasCode":true,"codeText":"npm test -- --watch"})")
               .arg(client)
               .arg(index)
               .toUtf8() +
           '\n';
}

double decodeRate(const std::vector<QByteArray> &lines)
{
    QElapsedTimer timer;
    timer.start();
    std::size_t decoded = 0;
    // The newline only separates frames on the stream, so it is cut off before decoding. Counting
    // the successes lets the check below notice a rejected frame.
    for (const QByteArray &line : lines)
        decoded += NotifyFrame::decode(line.chopped(1)).has_value() ? 1 : 0;
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (decoded != lines.size())
        std::fprintf(stderr, "decode failed\n");
    return static_cast<double>(lines.size()) / seconds;
}

double socketRate(const QString &path, int clients, int perClient)
{
    const auto server = SocketServer::make(path);
    bool listening = false;
    qint64 received = 0;
    // Readiness is read from the server's log, so the wait below depends on this exact prefix.
    // Events are pumped meanwhile so that work queued to this thread can run.
    server->onLog = [&](const QString &line) {
        listening = listening || line.startsWith(QStringLiteral("socket: listening"));
    };
    server->onNotify = [&](const NotifyFrame &) { ++received; };
    server->start();
    while (!listening)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // All payloads are built before the timer starts, which keeps formatting out of the measured
    // time. The writers hold references into this vector, so it must not be resized until they are
    // joined.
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
        writers.emplace_back([&path, &payload = payloads[static_cast<size_t>(c)]] {
            const int fd = UnixSocketClient::connectTo(path);
            if (fd < 0)
                return;
            UnixSocketClient::sendAll(fd, payload);
            ::close(fd);
        });
    }
    // This thread has to keep running its event loop for onNotify to count frames. Joining the
    // writers first could stall them on full socket buffers.
    while (received < expected)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    for (std::thread &writer : writers)
        writer.join();
    server->stop();
    return static_cast<double>(expected) / seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    // With SIGPIPE ignored, writing to a closed socket returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const int perClient = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;

    for (const int clients : {1, 8}) {
        // The total is split between the clients, rounding down: 100000 frames give 12500 for each
        // of 8, and 100001 give the same.
        const int each = perClient / clients;
        std::vector<QByteArray> lines;
        for (int c = 0; c < clients; ++c) {
            for (int i = 0; i < each; ++i)
                lines.push_back(frameLine(c, i));
        }
        const double bare = decodeRate(lines);
        const double viaSocket = socketRate(dir.filePath(QStringLiteral("b%1.sock").arg(clients)), clients, each);
        std::printf("%d client(s), %d frames: socket path %.0f frames/s, bare decoding %.0f frames/s, ratio %.2f\n",
                    clients, clients * each, viaSocket, bare, viaSocket / bare);
    }
    return 0;
}
