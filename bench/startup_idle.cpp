// Start-up and idle cost of the built notifier against the floor, a bare Qt tray program (tray_floor):
// from the start of the process to its RegisterStatusNotifierItem call as the watcher stand-in records
// it, and once idle its resident memory, anonymous PSS, threads and shared libraries. The two start in
// turn, notifier then floor, once per run. Usage, from the build directory:
//   bench/xvfb-session.sh bench/startup_idle [-n runs=3] [--settle seconds=3] [--notifier path]
#include "TrayBench.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

using namespace TrayBench;

namespace {

struct Launch {
    double registeredMs = 0;
    double rssMiB = 0;
    double anonPssMiB = 0;
    double threads = 0;
    double libraries = 0;
    double idleCpuMs = 0;
};

Launch launch(Watcher &watcher, const QString &path, std::chrono::milliseconds idle)
{
    Launch figures;
    Program program(path);
    const qint64 registeredNs = watcher.nextRegistrationNs(20s);
    if (registeredNs == 0) {
        std::fprintf(stderr, "startup_idle: %s did not register its tray item\n", qPrintable(path));
        return figures;
    }
    figures.registeredMs = static_cast<double>(registeredNs - program.startedNs()) / 1e6;
    settle(idle);
    const double cpuBefore = cpuSeconds(program.pid());
    settle(1s);
    figures.idleCpuMs = (cpuSeconds(program.pid()) - cpuBefore) * 1000.0;
    const QByteArray status = procFile(program.pid(), "status");
    figures.rssMiB = static_cast<double>(kibField(status, "VmRSS")) / 1024.0;
    figures.threads = static_cast<double>(kibField(status, "Threads"));
    figures.anonPssMiB = static_cast<double>(kibField(procFile(program.pid(), "smaps_rollup"), "Pss_Anon")) / 1024.0;
    figures.libraries = static_cast<double>(sharedLibraries(program.pid()));
    return figures;
}

void report(const char *name, const char *unit, const std::vector<Launch> &notifier, const std::vector<Launch> &floor,
            double Launch::*figure)
{
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> ratios;
    for (size_t i = 0; i < notifier.size(); ++i) {
        ours.push_back(notifier[i].*figure);
        theirs.push_back(floor[i].*figure);
        ratios.push_back(floor[i].*figure > 0 ? notifier[i].*figure / floor[i].*figure : 0);
    }
    const Spread a = spread(ours);
    const Spread b = spread(theirs);
    const Spread r = spread(ratios);
    std::printf("%-26s notifier %8.2f %8.2f %8.2f   floor %8.2f %8.2f %8.2f %-4s  ratio %.2f %.2f %.2f\n", name, a.min,
                a.median, a.max, b.min, b.median, b.max, unit, r.min, r.median, r.max);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (!onPrivateSession("startup_idle", argv[0]))
        return 2;
    const int runs = option(QStringLiteral("-n"), QStringLiteral("3")).toInt();
    const auto idle = std::chrono::milliseconds(
        static_cast<qint64>(option(QStringLiteral("--settle"), QStringLiteral("3")).toDouble() * 1000));
    const QString notifierPath = option(QStringLiteral("--notifier"), QCoreApplication::applicationDirPath() +
                                                                          QStringLiteral("/../quillmote-notifier"));
    const QString floorPath = QCoreApplication::applicationDirPath() + QStringLiteral("/tray_floor");

    Watcher watcher;
    Peer notifications(fixture(QStringLiteral("notification-server")), {QStringLiteral("--forget-pixels")});
    if (!watcher.ready() || !notifications.ready()) {
        std::fprintf(stderr, "startup_idle: the watcher or notification server stand-in did not start\n");
        return 1;
    }
    // One launch of each, not counted: the files they read are in the page cache for the counted runs.
    launch(watcher, notifierPath, 500ms);
    launch(watcher, floorPath, 500ms);

    std::vector<Launch> notifier;
    std::vector<Launch> floor;
    for (int i = 0; i < runs; ++i) {
        notifier.push_back(launch(watcher, notifierPath, idle));
        floor.push_back(launch(watcher, floorPath, idle));
    }
    std::printf("%d runs; each figure min median max\n", runs);
    report("start to registered", "ms", notifier, floor, &Launch::registeredMs);
    report("idle RSS", "MiB", notifier, floor, &Launch::rssMiB);
    report("idle anonymous PSS", "MiB", notifier, floor, &Launch::anonPssMiB);
    report("threads", "", notifier, floor, &Launch::threads);
    report("shared libraries", "", notifier, floor, &Launch::libraries);
    report("CPU in 1 s of idle", "ms", notifier, floor, &Launch::idleCpuMs);
    return 0;
}
