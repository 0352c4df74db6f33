// What a server on the state port that answers "HTTP/1.1 200 OK" and then header lines without end costs
// the state client, started as the window starts it: the process's CPU time and memory over the run, the
// connections the client made, and whether a read succeeds once that server has gone.
// Usage: hostile_head [seconds]   (default 20)

#include "state/StateClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes short header lines to the connection until the peer goes.
void endlessHead(int connection)
{
    char request[4096];
    (void)::recv(connection, request, sizeof request, 0);
    const char status[] = "HTTP/1.1 200 OK\r\n";
    if (::send(connection, status, sizeof status - 1, MSG_NOSIGNAL) < 0) {
        ::close(connection);
        return;
    }
    std::string batch;
    for (int line = 0; line < 4096; ++line)
        batch += "X-" + std::to_string(line) + ": a\r\n";
    while (::send(connection, batch.data(), batch.size(), MSG_NOSIGNAL) >= 0) {
    }
    ::close(connection);
}

// The hostile server, in a child process so that its work is not counted: reports each connection with
// one byte on `report`.
[[noreturn]] void serve(int listener, int report)
{
    for (;;) {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        (void)::write(report, "c", 1);
        std::thread(endlessHead, connection).detach();
    }
}

qint64 rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop, idle when nothing happens, until `done` holds or `milliseconds` have passed.
void runUntil(const std::function<bool()> &done, int milliseconds)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(50);
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    // Listen and fork before Qt starts any thread.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const int reuse = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("listen");
        return 1;
    }
    const quint16 port = ntohs(address.sin_port);
    int reports[2];
    if (::pipe(reports) != 0)
        return 1;
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(reports[0]);
        serve(listener, reports[1]);
    }
    ::close(listener);
    ::close(reports[1]);
    ::fcntl(reports[0], F_SETFL, O_NONBLOCK);

    qputenv("QUILLMOTE_WEB_PORT", QByteArray::number(port));
    qputenv("QUILLMOTE_BIN", "/nonexistent/quillmote"); // nothing to start: only the client's own costs count
    QCoreApplication app(argc, argv);
    StateClient client;
    const qint64 rssBefore = rssKiB();
    const double cpuBefore = cpuSeconds();
    client.start();
    runUntil([] { return false; }, 1000);
    const qint64 rssAtOneSecond = rssKiB(); // past the first requests' own allocations
    runUntil([] { return false; }, (seconds - 1) * 1000);
    const double cpu = cpuSeconds() - cpuBefore;
    const qint64 rssAfter = rssKiB();
    int connections = 0;
    char byte;
    while (::read(reports[0], &byte, 1) == 1)
        ++connections;
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);

    // The hostile server has gone; a good one takes its port.
    QTcpServer good;
    if (!good.listen(QHostAddress::LocalHost, port)) {
        std::fprintf(stderr, "the port stays taken\n");
        return 1;
    }
    QObject::connect(&good, &QTcpServer::newConnection, [&good] {
        while (QTcpSocket *socket = good.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("/api/state"))
                    return;
                const QByteArray body = R"({"messages":[]})";
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                              "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        }
    });
    QElapsedTimer sinceGone;
    sinceGone.start();
    client.refresh();
    runUntil([&] { return client.connection() == StateClient::Connection::connected; }, 15000);
    const bool recovered = client.connection() == StateClient::Connection::connected;

    std::printf("%d s against an endless head: CPU %.1f s (%.0f %% of a core), RSS %.1f -> %.1f at 1 s -> %.1f MB "
                "(%+.2f MB/s after the first second), %d connections\n",
                seconds, cpu, 100 * cpu / seconds, rssBefore / 1024.0, rssAtOneSecond / 1024.0, rssAfter / 1024.0,
                (rssAfter - rssAtOneSecond) / 1024.0 / (seconds - 1), connections);
    if (recovered)
        std::printf("after the server went: connected %.1f s later\n", sinceGone.elapsed() / 1000.0);
    else
        std::printf("after the server went: still not connected after 15 s\n");
    std::fflush(stdout);
    // The client's HTTP thread may still be busy: leave without waiting for it.
    std::_Exit(0);
}
