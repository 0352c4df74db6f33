// The built notifier under steady traffic on a real display: one tool process writes notify frames at a
// steady rate while the tray item is docked with the watcher stand-in and banners go to the notification
// server stand-in; the figure is the CPU time of the whole process, and of each of its threads, as a
// share of one core over the measured span (after a warm-up). With --vs a second notifier (the branch's
// base, say) runs in turn with the first, once per run. Usage, from the build directory:
//   bench/xvfb-session.sh bench/steady_traffic [-n runs=3] [--rate 1000] [--seconds 10] [--warmup 2]
//                                             [--notifier path] [--vs path]
#include "TrayBench.h"
#include "UnixSocketClient.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

using namespace TrayBench;

namespace {

QByteArray frameLine(int index)
{
    // A handful of agents take turns, so the tray's tile changes its letter as well as its count.
    const int agent = index % 7;
    return QStringLiteral(
               R"({"type":"notify","sender":"agent%1","title":"构建完成","body":"steady %2：tests passed in 3.2s, see https://ci.example/run/%2","msgId":"s-%2","focused":false})")
               .arg(agent)
               .arg(index)
               .toUtf8() +
           '\n';
}

struct Run {
    double processPercent = 0;
    // Share of a core by thread name (threads of one name summed).
    std::map<QString, double> threadPercent;
    qint64 sent = 0;
    qint64 handled = 0;
};

Run run(Watcher &watcher, const QString &path, int rate, std::chrono::milliseconds warmup,
        std::chrono::milliseconds measured)
{
    Run figures;
    Program notifier(path, QByteArrayLiteral("socket: onNotify"));
    if (watcher.nextRegistrationNs(20s) == 0) {
        std::fprintf(stderr, "steady_traffic: %s did not register its tray item\n", qPrintable(path));
        return figures;
    }
    waitFor([&] { return QFileInfo::exists(notifier.socketPath()); }, 10s);
    settle(1s);

    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};
    std::thread writer([&, socket = notifier.socketPath()] {
        const int fd = UnixSocketClient::connectTo(socket);
        const auto start = std::chrono::steady_clock::now();
        for (qint64 i = 0; fd >= 0 && !stop; ++i) {
            std::this_thread::sleep_until(start + std::chrono::nanoseconds(1'000'000'000LL * i / rate));
            if (!UnixSocketClient::sendAll(fd, frameLine(static_cast<int>(i))))
                break;
            sent = i + 1;
        }
        if (fd >= 0)
            ::close(fd);
    });
    settle(warmup);
    const double before = cpuSeconds(notifier.pid());
    const auto threadsBefore = threadSeconds(notifier.pid());
    const qint64 startNs = monotonicNs();
    settle(measured);
    const double after = cpuSeconds(notifier.pid());
    const auto threadsAfter = threadSeconds(notifier.pid());
    const double seconds = static_cast<double>(monotonicNs() - startNs) / 1e9;
    stop = true;
    writer.join();
    figures.sent = sent;
    waitFor([&] { return notifier.countedLines() >= figures.sent; }, 20s);
    figures.handled = notifier.countedLines();

    figures.processPercent = (after - before) / seconds * 100.0;
    for (const auto &[name, cpu] : threadsAfter) {
        double start = 0;
        // Threads are matched by name; one that started inside the span counts from zero.
        for (const auto &[earlierName, earlierCpu] : threadsBefore) {
            if (earlierName == name)
                start = earlierCpu;
        }
        figures.threadPercent[name] += (cpu - start) / seconds * 100.0;
    }
    return figures;
}

void report(const char *label, const std::vector<Run> &runs)
{
    std::vector<double> process;
    std::map<QString, std::vector<double>> threads;
    for (const Run &one : runs) {
        process.push_back(one.processPercent);
        for (const auto &[name, percent] : one.threadPercent)
            threads[name].push_back(percent);
        std::printf("  %s: %lld frames sent, %lld handled\n", label, static_cast<long long>(one.sent),
                    static_cast<long long>(one.handled));
    }
    const Spread all = spread(process);
    std::printf("%s: process %.1f %.1f %.1f %% of a core (min median max)\n", label, all.min, all.median, all.max);
    for (const auto &[name, values] : threads) {
        const Spread thread = spread(values);
        if (thread.max >= 0.5)
            std::printf("  thread %-18s %5.1f %5.1f %5.1f %%\n", qPrintable(name), thread.min, thread.median,
                        thread.max);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    if (!onPrivateSession("steady_traffic", argv[0]))
        return 2;
    const int runs = option(QStringLiteral("-n"), QStringLiteral("3")).toInt();
    const int rate = option(QStringLiteral("--rate"), QStringLiteral("1000")).toInt();
    const auto span = [](const QString &name, const char *fallback) {
        return std::chrono::milliseconds(
            static_cast<qint64>(option(name, QString::fromLatin1(fallback)).toDouble() * 1000));
    };
    const auto measured = span(QStringLiteral("--seconds"), "10");
    const auto warmup = span(QStringLiteral("--warmup"), "2");
    const QString first = option(QStringLiteral("--notifier"),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/../quillmote-notifier"));
    const QString second = option(QStringLiteral("--vs"), QString());

    Watcher watcher;
    Peer notifications(fixture(QStringLiteral("notification-server")), {QStringLiteral("--forget-pixels")});
    if (!watcher.ready() || !notifications.ready()) {
        std::fprintf(stderr, "steady_traffic: the watcher or notification server stand-in did not start\n");
        return 1;
    }
    std::vector<Run> firstRuns;
    std::vector<Run> secondRuns;
    for (int i = 0; i < runs; ++i) {
        firstRuns.push_back(run(watcher, first, rate, warmup, measured));
        if (!second.isEmpty())
            secondRuns.push_back(run(watcher, second, rate, warmup, measured));
    }
    std::printf("%d runs of %.0f s at %d frames/s after %.0f s of warm-up\n", runs,
                static_cast<double>(measured.count()) / 1000.0, rate, static_cast<double>(warmup.count()) / 1000.0);
    report(qPrintable(first), firstRuns);
    if (!second.isEmpty())
        report(qPrintable(second), secondRuns);
    return 0;
}
