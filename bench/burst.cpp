// Message bursts through the built notifier, end to end: the executable runs on this process's session
// bus beside the notification server stand-in, and the figures come from outside it (its log lines, /proc,
// the stand-in's record of Notify calls). Run it from the build directory on a private bus that activates
// nothing (the machine's own notification daemon would answer between runs):
//   dbus-run-session --config-file=../tests/session-bus.conf -- bench/burst [--platform offscreen,xcb]
//       [--steady N] [--skip-steady]
// `--platform` lists the Qt platforms to run the notifier on, in turn (offscreen alone by default); xcb
// needs DISPLAY, e.g. a private `Xvfb :N -screen 0 1920x1080x24`, where the capsule's window is real.
#include "OwnHome.h"
#include "UnixSocketClient.h"

#include "ipc/IPCContract.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using UnixSocketClient::connectTo;
using UnixSocketClient::sendAll;

qint64 monotonicNs()
{
    return QDeadlineTimer::current().deadlineNSecs();
}

QByteArray frameLine(int client, int index)
{
    // Client 0 and index 7 give sender agent-0, msgId m-0-7 and a body that starts with "burst
    // 0-7：". runPaced reads the index back out of that body, so its pattern and this text have to
    // change together. The line break at the end closes the frame on the socket.
    return QStringLiteral(
               R"({"type":"notify","sender":"agent-%1","title":"构建完成","body":"burst %1-%2：tests passed in 3.2s, see https://ci.example/run/%2","msgId":"m-%1-%2","focused":false,"hasCode":true,"codeText":"npm test -- --watch"})")
               .arg(client)
               .arg(index)
               .toUtf8() +
           '\n';
}

// The yardstick for the end-to-end rate: the same frames decoded in this process on one thread,
// with no socket, log or bus between.
double bareDecodeRate(int clients, int perClient)
{
    std::vector<QByteArray> lines;
    for (int c = 0; c < clients; ++c) {
        // The frames are built before the timer starts, so formatting them isn't counted.
        // chopped(1) takes off the line break, which belongs to the transport and not to the JSON.
        for (int i = 0; i < perClient; ++i)
            lines.push_back(frameLine(c, i).chopped(1));
    }
    QElapsedTimer timer;
    timer.start();
    std::size_t decoded = 0;
    // Counting the results checks that each frame decodes, and it also keeps the decoding from
    // being work whose result nobody uses.
    for (const QByteArray &line : lines)
        decoded += NotifyFrame::decode(line).has_value() ? 1 : 0;
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (decoded != lines.size())
        std::fprintf(stderr, "burst: bare decoding failed\n");
    return static_cast<double>(lines.size()) / seconds;
}

// A reading at one moment. cpuSeconds counts from the start of the process, so callers subtract
// two samples to get the cost of a phase.
struct ProcessFigures {
    qint64 rssKiB = 0;
    double cpuSeconds = 0;
};

// A file that can't be opened, as after the process has ended, leaves its figure at 0.
ProcessFigures sample(qint64 pid)
{
    ProcessFigures figures;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                figures.rssKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // Fields after the command name, which is in parentheses and may hold spaces.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
        // The split text begins at the third field of the stat line, the state, so positions 11
        // and 12 are fields 14 and 15: user and system time in clock ticks. With 100 ticks a
        // second, 250 and 50 ticks make 3.0 s.
        figures.cpuSeconds = (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
    }
    return figures;
}

double mib(qint64 kib)
{
    return static_cast<double>(kib) / 1024.0;
}

// Runs this thread's event loop while it waits, which is what delivers the notifier's log, the
// timers and the bus replies that the conditions depend on. It doesn't tell whether the condition
// or the limit ended the wait, so callers check afterwards where it matters. A condition that
// already holds returns at once.
void waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Used where a sleep would be wrong: the sampling timer and the log reader go on working during
// the span.
void settle(std::chrono::milliseconds span)
{
    waitFor([] { return false; }, span);
}

// The notification server stand-in, started afresh for each run so its record holds that run only.
class StandIn {
public:
    explicit StandIn(const QStringList &arguments)
    {
        m_process.setProgram(QCoreApplication::applicationDirPath() +
                             QStringLiteral("/../fixtures/bin/notification-server"));
        m_process.setArguments(arguments + QStringList{QStringLiteral("--forget-pixels")});
        m_process.start();
        waitFor(
            [this] {
                return m_process.readAllStandardOutput().contains("ready") || m_process.state() == QProcess::NotRunning;
            },
            10s);
    }
    ~StandIn()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    // Fetches the whole record as one JSON string. The call blocks without running the event loop,
    // so timers and log reading pause until the answer comes, for up to 120 s. An error reply
    // doesn't parse as a JSON array and comes back as an empty one.
    QJsonArray calls() const
    {
        const auto call =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/control"),
                                           QStringLiteral("com.quillmote.FakeNotifications"), QStringLiteral("Calls"));
        const QDBusMessage answer = QDBusConnection::sessionBus().call(call, QDBus::Block, 120000);
        return QJsonDocument::fromJson(answer.arguments().value(0).toString().toUtf8()).array();
    }

private:
    QProcess m_process;
};

// The built notifier with a throw-away home on the Qt platform `platform`; counts its "socket: onNotify"
// lines as frames handled.
class Notifier {
public:
    Notifier(const QString &root, const QString &platform)
    {
        // Has to match the QUILLMOTE_HOME that ownHomeEnvironment sets, which is the folder q
        // under the same root.
        m_socketPath = root + QStringLiteral("/q/notifier.sock");
        QProcessEnvironment environment = ownHomeEnvironment(root);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/../quillmote-notifier"));
        // Connected before the start so that the listening line, which makes the notifier ready,
        // can't be missed.
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { readLog(); });
        m_process.start();
        waitFor([this] { return m_listening || m_process.state() == QProcess::NotRunning; }, 20s);
    }
    ~Notifier()
    {
        // Asks first and kills only after 10 s. The caller's temporary directory must outlive this
        // object, as the process may use its home until it has ended.
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }

    bool ready() const { return m_listening; }
    QString socketPath() const { return m_socketPath; }
    qint64 pid() const { return m_process.processId(); }
    qint64 handled() const { return m_handled; }
    qint64 lastHandledNs() const { return m_lastHandledNs; }
    qint64 failedBanners() const { return m_failedBanners; }
    // Turns the log into counters, one chunk of standard error at a time. It runs from the event
    // loop, so the counters stand still while this thread blocks.
    void readLog()
    {
        m_partial += m_process.readAllStandardError();
        // One reading serves all lines of the chunk: a frame's time is when its log line was read
        // here, not when the notifier wrote it.
        const qint64 now = monotonicNs();
        qsizetype start = 0;
        // Only complete lines are looked at. If a chunk ends in "socket: onNot", that text waits
        // in m_partial until "ify" and the line break arrive, and is then counted once.
        for (qsizetype end; (end = m_partial.indexOf('\n', start)) >= 0; start = end + 1) {
            const QByteArrayView line(m_partial.constData() + start, end - start);
            if (line.contains("socket: onNotify")) {
                ++m_handled;
                m_lastHandledNs = now;
            } else if (line.contains("add failed")) {
                ++m_failedBanners;
            } else if (line.contains("socket: listening at")) {
                m_listening = true;
            }
        }
        // Done once after the loop, because the line views point into m_partial and removing each
        // line singly would shift the rest every time.
        m_partial.remove(0, start);
    }

private:
    QProcess m_process;
    QString m_socketPath;
    QByteArray m_partial;
    bool m_listening = false;
    qint64 m_handled = 0;
    // Stays 0 until a frame is handled, which runBurst takes as a failed run when the server sets
    // the pace.
    qint64 m_lastHandledNs = 0;
    qint64 m_failedBanners = 0;
};

// Asks the notifier's action host for its list every 100 ms without blocking; keeps the slowest answer.
class BusProbe {
public:
    // Doesn't wait for earlier answers, so several calls can be under way when the notifier is
    // slow. The reply handler uses this object, so it has to live until outstanding() is back to
    // 0.
    void ask()
    {
        const auto call = QDBusMessage::createMethodCall(
            QStringLiteral("com.quillmote.Notifier"), QStringLiteral("/com/quillmote/Notifier/Actions"),
            QStringLiteral("com.quillmote.Notifier.Actions"), QStringLiteral("ListActions"));
        const qint64 sentNs = monotonicNs();
        auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 60000));
        ++m_outstanding;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [this, sentNs](QDBusPendingCallWatcher *done) {
            // Measures up to the moment this event loop gets the reply. Calls that fail or time
            // out count here too, so a time-out shows as about 60,000 ms.
            m_slowestMs = std::max(m_slowestMs, static_cast<double>(monotonicNs() - sentNs) / 1e6);
            m_failed += done->isError() ? 1 : 0;
            --m_outstanding;
            // The watcher is still emitting its signal here, so it can't be deleted directly.
            done->deleteLater();
        });
    }
    double slowestMs() const { return m_slowestMs; }
    int outstanding() const { return m_outstanding; }
    int failed() const { return m_failed; }

private:
    double m_slowestMs = 0;
    int m_outstanding = 0;
    int m_failed = 0;
};

// The receive time of the `count`th Notify, once the stand-in has recorded that many; 0 when it has not
// within `limit`. Asked only after the burst's last frame was handled, so the asking costs the burst nothing.
qint64 nthNotifyNs(const StandIn &standIn, qsizetype count, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    // Asks at least once, whatever the limit. The limit is checked between calls, so a slow answer
    // can carry the wait beyond it.
    for (;;) {
        const QJsonArray calls = standIn.calls();
        // Counts from one: for 16,000 expected frames the time is that of element 15,999.
        // toInteger keeps the full 64 bits that nanoseconds need.
        if (calls.size() >= count)
            return calls.at(count - 1)[QStringLiteral("receivedNs")].toInteger();
        if (timer.elapsed() >= limit.count())
            return 0;
        settle(200ms);
    }
}

// One load to put on the notifier; clients times perClient is the number of frames to be handled.
struct BurstRun {
    const char *name;
    int clients;
    int perClient;
    QStringList standInArguments;
    // The server answers slowly and at most 64 banners wait for it: the burst ends at the last frame handled,
    // as its banners are paced by the server.
    bool bannersPacedByServer = false;
};

// The end-to-end rate in frames a second; 0 when the run failed.
double runBurst(const BurstRun &run, const QString &platform)
{
    // The order of these three matters, as they are destroyed in reverse: the notifier stops while
    // its notification server is still there, and the directory goes last, when nothing runs in
    // it.
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qmb-XXXXXX"));
    StandIn standIn(run.standInArguments);
    Notifier notifier(root.path(), platform);
    // Kept in a variable because name points into its bytes.
    const QByteArray label = QByteArray(run.name) + " [" + platform.toUtf8() + ']';
    const char *name = label.constData();
    if (!notifier.ready()) {
        std::printf("%s: the notifier did not start\n", name);
        return 0;
    }
    // Lets the start-up work finish, so that the idle sample is a fair base for the memory and CPU
    // differences below.
    settle(1500ms);
    const ProcessFigures idle = sample(notifier.pid());

    // All frames are built before the clock starts. The vector has its final size from the
    // beginning, so the references that the writer threads hold stay valid.
    std::vector<QByteArray> payloads(static_cast<size_t>(run.clients));
    for (int c = 0; c < run.clients; ++c) {
        for (int i = 0; i < run.perClient; ++i)
            payloads[static_cast<size_t>(c)] += frameLine(c, i);
    }
    // Widened before the multiplication, so that large runs don't overflow an int.
    const qint64 expected = static_cast<qint64>(run.clients) * run.perClient;

    // Taken before the threads exist, so starting them and connecting are part of the measured
    // time.
    const qint64 startNs = monotonicNs();
    std::vector<std::thread> writers;
    for (int c = 0; c < run.clients; ++c) {
        // Each client has a thread and a connection of its own. sendAll blocks when the socket is
        // full, and doing that here leaves the main thread free to read the log and sample. The
        // payload is borrowed, so the thread must be joined before payloads goes.
        writers.emplace_back([path = notifier.socketPath(), &payload = payloads[static_cast<size_t>(c)]] {
            const int fd = connectTo(path);
            if (fd < 0 || !sendAll(fd, payload))
                std::fprintf(stderr, "burst: a writer could not deliver its frames\n");
            if (fd >= 0)
                ::close(fd);
        });
    }
    BusProbe probe;
    qint64 peakKiB = idle.rssKiB;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        peakKiB = std::max(peakKiB, sample(notifier.pid()).rssKiB);
        // Asks only while frames are still to come, so the slowest answer is one to a question put
        // during the burst.
        if (notifier.handled() < expected)
            probe.ask();
    });
    sampler.start(100);
    waitFor([&] { return notifier.handled() >= expected; }, 600s);
    const ProcessFigures atEnd = sample(notifier.pid());
    for (std::thread &writer : writers)
        writer.join();
    // The pending replies still refer to probe, and the slowest of them may be the figure that
    // counts. No new calls are added once every frame is handled.
    waitFor([&] { return probe.outstanding() == 0; }, 60s);
    sampler.stop();
    // Every frame has an id of its own, so each becomes one Notify; the burst is over when the last has come.
    const qint64 endNs = run.bannersPacedByServer ? notifier.lastHandledNs() : nthNotifyNs(standIn, expected, 120s);
    // Both sources use 0 for "never came": no frame handled, or too few Notify calls within the
    // limit.
    if (endNs == 0) {
        std::printf("%s: not every frame reached the notification server\n", name);
        return 0;
    }
    settle(5000ms);
    const ProcessFigures after = sample(notifier.pid());
    // The timer misses what happens between its ticks, so the two later samples are included. The
    // peak is still the highest value sampled, not a true maximum.
    peakKiB = std::max({peakKiB, atEnd.rssKiB, after.rssKiB});

    const double seconds = static_cast<double>(endNs - startNs) / 1e9;
    // 16,000 frames in 4 s make 4,000 frames/s. If bare decoding reaches 200,000 frames/s, the
    // printed ratio is 0.020.
    const double endToEnd = static_cast<double>(notifier.handled()) / seconds;
    // Runs after the last sample, so it doesn't compete with the notifier for the processor while
    // that is measured.
    const double bare = bareDecodeRate(run.clients, run.perClient);
    std::printf("%s: %lld of %lld frames handled, %s in %.2f s: %.0f frames/s end to end, bare decoding "
                "%.0f frames/s, ratio %.3f\n",
                name, static_cast<long long>(notifier.handled()), static_cast<long long>(expected),
                run.bannersPacedByServer ? "the last one" : "the last Notify", seconds, endToEnd, bare,
                endToEnd / bare);
    std::printf("%s: RSS idle %.1f MiB, peak %.1f MiB, 5 s after the last frame %.1f MiB (idle + %.1f MiB)\n", name,
                mib(idle.rssKiB), mib(peakKiB), mib(after.rssKiB), mib(after.rssKiB - idle.rssKiB));
    std::printf("%s: CPU %.2f s until the last frame, %.2f s in the 5 s after; slowest ListActions during the burst "
                "%.1f ms (%d failed); "
                "%lld banners failed\n",
                name, atEnd.cpuSeconds - idle.cpuSeconds, after.cpuSeconds - atEnd.cpuSeconds, probe.slowestMs(),
                probe.failed(), static_cast<long long>(notifier.failedBanners()));
    std::fflush(stdout);
    return endToEnd;
}

// Picks an actual value, the one at the nearest rank, and doesn't interpolate. Takes a copy
// because it sorts.
double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Adding 0.5 before the cut rounds to the nearest position. With 1,000 values, 0.99 gives
    // 989.51 and so position 989; with 5 values, 0.5 gives 2.5 and so position 2, the middle one.
    const auto at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// The memory a message adds once the one-time costs are paid: the least-squares slope of RSS over frames
// handled, from the samples taken after a quarter of the frames; in bytes.
double marginalBytesPerMessage(const std::vector<std::pair<qint64, qint64>> &handledAndKiB, int count)
{
    // Running sums for the fit, with x the frames handled and y the memory in bytes; n counts the
    // samples that were kept.
    double n = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    for (const auto &[handled, kib] : handledAndKiB) {
        // With count 1,000, samples taken before 250 frames were handled are left out.
        if (handled < count / 4)
            continue;
        const auto x = static_cast<double>(handled);
        const double y = static_cast<double>(kib) * 1024.0;
        n += 1;
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumXY += x * y;
    }
    // Zero when all samples share one x, where no slope exists. The points (1, 10), (2, 12) and
    // (3, 14) give 3 · 14 − 36 = 6 here and 3 · 76 − 6 · 36 = 12 above the line, so a slope of 2.
    const double spread = n * sumXX - sumX * sumX;
    // Fewer than three samples also yield 0, so a printed 0 can mean too little data as well as no
    // growth.
    return n < 3 || spread <= 0 ? 0 : (n * sumXY - sumX * sumY) / spread;
}

// One client writing `count` frames at `rate` per second; each frame on its own write.
void runPaced(const char *run, int count, int rate, bool latency, const QString &platform)
{
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qmb-XXXXXX"));
    StandIn standIn({});
    Notifier notifier(root.path(), platform);
    const QByteArray label = QByteArray(run) + " [" + platform.toUtf8() + ']';
    const char *name = label.constData();
    if (!notifier.ready()) {
        std::printf("%s: the notifier did not start\n", name);
        return;
    }
    settle(1500ms);
    const ProcessFigures idle = sample(notifier.pid());

    // Sized in advance and written by the writer thread alone, one element per frame. The main
    // thread reads it after the join, so no lock is needed.
    std::vector<qint64> writtenNs(static_cast<size_t>(count));
    // Atomic because the main thread polls it while the writer is still running.
    std::atomic<bool> written{false};
    std::thread writer([&, path = notifier.socketPath()] {
        const int fd = connectTo(path);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count && fd >= 0; ++i) {
            // Each frame's time is worked out from the start, not from the frame before, so one
            // late write doesn't delay the rest. At 200 a second, frame 150 is due after 750 ms.
            std::this_thread::sleep_until(start + std::chrono::nanoseconds(1'000'000'000LL * i / rate));
            // Taken before the write, so the delay includes the time spent sending.
            writtenNs[static_cast<size_t>(i)] = monotonicNs();
            if (!sendAll(fd, frameLine(0, i)))
                break;
        }
        if (fd >= 0)
            ::close(fd);
        // Set after a failed connect or write as well. The wait below also asks for the handled
        // count, so this flag alone doesn't end it.
        written = true;
    });
    qint64 peakKiB = idle.rssKiB;
    std::vector<std::pair<qint64, qint64>> handledAndKiB;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const qint64 kib = sample(notifier.pid()).rssKiB;
        peakKiB = std::max(peakKiB, kib);
        // Pairs the count with the memory just read; these pairs are the points that the slope is
        // fitted to.
        handledAndKiB.emplace_back(notifier.handled(), kib);
    });
    sampler.start(200);
    waitFor([&] { return written && notifier.handled() >= count; },
            std::chrono::milliseconds(60000 + 2000LL * count / rate * 1000));
    // From here on writtenNs is complete and may be read.
    writer.join();
    const ProcessFigures atEnd = sample(notifier.pid());
    // The sampler runs on through these five seconds, so some 25 more samples, with the final
    // count, enter the slope.
    settle(5000ms);
    sampler.stop();
    const ProcessFigures after = sample(notifier.pid());
    std::printf("%s: %lld of %d frames handled; RSS idle %.1f MiB, peak %.1f MiB, 5 s after %.1f MiB; %.0f bytes per "
                "message (the slope from a quarter of the frames on); CPU %.2f s\n",
                name, static_cast<long long>(notifier.handled()), count, mib(idle.rssKiB),
                mib(std::max(peakKiB, after.rssKiB)), mib(after.rssKiB), marginalBytesPerMessage(handledAndKiB, count),
                atEnd.cpuSeconds - idle.cpuSeconds);
    if (latency) {
        // Matches the start of the body that frameLine writes for client 0, up to the full-width
        // colon. Calls with another body are skipped.
        static const QRegularExpression index(QStringLiteral("^burst 0-(\\d+)："));
        std::vector<double> delaysMs;
        for (const QJsonValue &call : standIn.calls()) {
            const QRegularExpressionMatch match = index.match(call[QStringLiteral("body")].toString());
            if (!match.hasMatch())
                continue;
            // A body that starts "burst 0-37：" gives 37, and the delay is its receivedNs minus
            // writtenNs[37]. The range check protects that lookup.
            const int i = match.captured(1).toInt();
            if (i >= 0 && i < count)
                delaysMs.push_back(static_cast<double>(call[QStringLiteral("receivedNs")].toInteger() -
                                                       writtenNs[static_cast<size_t>(i)]) /
                                   1e6);
        }
        // The number of banners is printed because it can be below count; with none, the three
        // figures are 0.
        std::printf("%s: frame → Notify over %zu banners: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", name,
                    delaysMs.size(), percentile(delaysMs, 0.5), percentile(delaysMs, 0.99), percentile(delaysMs, 1.0));
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // A write to a pipe or socket whose reader has gone then fails with an error where it would
    // otherwise end the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr, "burst: run me on a private bus: dbus-run-session -- %s\n", argv[0]);
        return 2;
    }
    const qsizetype steadyAt = arguments.indexOf(QStringLiteral("--steady"));
    // The default of 100,000 frames takes 100 s at 1,000 a second. A missing or non-numeric value
    // after --steady reads as 0.
    const int steadyCount = steadyAt >= 0 ? arguments.value(steadyAt + 1).toInt() : 100000;
    const qsizetype platformAt = arguments.indexOf(QStringLiteral("--platform"));
    // "offscreen,xcb" runs both in that order, and the first is the base of the printed ratios.
    // Empty parts are dropped.
    const QStringList platforms = platformAt >= 0 ? arguments.value(platformAt + 1).split(u',', Qt::SkipEmptyParts)
                                                  : QStringList{QStringLiteral("offscreen")};
    if (platforms.contains(QStringLiteral("xcb")) && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "burst: xcb needs DISPLAY, e.g. a private Xvfb\n");
        return 2;
    }

    // All three loads come to 16,000 frames. The first two differ in the number of connections
    // alone, so their rates show what several clients cost or gain; the third repeats the first
    // against a slow server.
    const BurstRun bursts[] = {
        {"8 × 2,000", 8, 2000, {}},
        {"1 × 16,000", 1, 16000, {}},
        {"8 × 2,000, slow server with images",
         8,
         2000,
         {QStringLiteral("--capabilities"), QStringLiteral("actions,body,icon-static"),
          QStringLiteral("--answer-after-ms"), QStringLiteral("2000")},
         true},
    };
    for (const BurstRun &burst : bursts) {
        // The platforms side by side, each against the first.
        double first = 0;
        for (const QString &platform : platforms) {
            const double rate = runBurst(burst, platform);
            if (platform == platforms.first())
                first = rate;
            else if (first > 0)
                std::printf("%s: %s / %s %.3f\n", burst.name, qPrintable(platform), qPrintable(platforms.first()),
                            rate / first);
        }
    }
    for (const QString &platform : platforms) {
        // 1,000 frames at 200 a second, five seconds of light load, to measure the delay of single
        // banners. The long run after it is for memory growth and leaves the delays out.
        runPaced("200 /s", 1000, 200, true, platform);
        if (!arguments.contains(QStringLiteral("--skip-steady")))
            runPaced("steady 1,000 /s", steadyCount, 1000, false, platform);
    }
    return 0;
}
