// The conversation window over a local state server of generated documents.
//
//   conversation_view [message counts…]   (default 100 1000 3000 10000)
//       per count, one peer's thread of that many messages in a shown window: the time to open it; the
//       main thread's CPU time to take an appended message, from the read to the window having taken it
//       (the answer's hand-over, the model's swap, the views and their layout and paint), and of that the
//       views' handling alone; the glide to the new message that follows, apart; the same for a poll
//       that changes nothing; and the RSS with it open. The append and poll figures are medians of 9, each
//       taken once the glide before it has ended.
//   conversation_view --idle SECONDS      the whole window, open and idle over 10,000 messages of 200
//       peers while the client polls every 2 seconds: the CPU share of the notifier's threads.
//   conversation_view --stream SECONDS    the same window under 10 changed documents a second (each
//       announced on the event stream): its RSS after opening and at the end. The documents come from
//       a child process (this program with --serve-stream), so the RSS is the window's alone.
//
// The server runs on a thread of its own; its CPU time is left out of every figure. Run it offscreen
// (QT_QPA_PLATFORM=offscreen) from a Release build.

#include "StateServer.h"

#include "state/AppState.h"
#include "windows/Native/NativeChatModel.h"
#include "windows/Native/NativeConversationView.h"
#include "windows/Native/NativeMainView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using StateServer::Document;
using StateServer::Server;

double cpuMillis(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double threadCpuMillis()
{
    return cpuMillis(CLOCK_THREAD_CPUTIME_ID);
}

double processCpuMillis()
{
    return cpuMillis(CLOCK_PROCESS_CPUTIME_ID);
}

double rssMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// Runs the event loop until `done` holds; false after 60 seconds. Sleeps while no event comes, so the
// main thread's CPU time is the notifier's alone (a loop of processEvents would spin while the worker
// decodes).
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the event loop for `milliseconds`, idle in between (QTest::qWait would wake every 10 ms).
void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets every posted layout, paint and queued job run.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Appends (and polls) per message count.
constexpr int appendsPerCount = 9;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop until the conversation's glide (200 ms) has surely ended: the main thread's CPU
// time meanwhile.
double glide()
{
    const double start = threadCpuMillis();
    runFor(400);
    return threadCpuMillis() - start;
}

// One read of the state, until the window has taken it: the main thread's CPU time, and that of the
// views' handling of the store's announcement.
struct ReadCost {
    double mainMillis = 0;
    double viewMillis = 0;
};

// Main-thread CPU spent in the views: the first and last handler of the store's announcement frame
// them. The first also builds what the store derives from a new document, so that is not counted.
class ViewClock {
public:
    void attachFirst(AppState &app)
    {
        QObject::connect(&app, &AppState::changed, &app, [this, &app] {
            app.sessions();
            m_start = threadCpuMillis();
        });
    }
    void attachLast(AppState &app)
    {
        QObject::connect(&app, &AppState::changed, &app, [this] { m_spent += threadCpuMillis() - m_start; });
    }
    double take() { return std::exchange(m_spent, 0); }

private:
    double m_start = 0;
    double m_spent = 0;
};

ReadCost read(AppState &app, ViewClock &clock, const std::function<bool()> &taken)
{
    const double start = threadCpuMillis();
    clock.take();
    bool answered = false;
    const auto connection = QObject::connect(&app, &AppState::changed, [&] { answered = true; });
    app.client().refresh();
    if (!waitFor([&] { return answered && taken(); }))
        qFatal("the window did not take the read");
    settle();
    QObject::disconnect(connection);
    return {threadCpuMillis() - start, clock.take()};
}

void threadFigures(const std::vector<int> &sizes)
{
    std::printf("%-9s %10s %10s %12s %12s %12s %12s %12s %8s\n", "messages", "open ms", "open cpu", "append cpu",
                "append view", "glide cpu", "same cpu", "same view", "RSS MB");
    for (const int size : sizes) {
        Server server;
        qputenv("QUILLMOTE_WEB_PORT", QByteArray::number(server.port()));
        Document document;
        document.addContact("agent-0");
        document.addContact("agent-1");
        document.add("agent-1");
        for (int i = 0; i < size; ++i)
            document.add("agent-0");
        server.serve(document.bytes(), false);

        AppState app;
        ViewClock clock;
        clock.attachFirst(app);
        QWidget window;
        window.resize(980, 640);
        auto *layout = new QVBoxLayout(&window);
        auto *view = new NativeConversationView(app, NativeChatModel::_empty(), QStringLiteral("agent-1"), true);
        layout->addWidget(view);
        clock.attachLast(app);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("no window");
        read(app, clock, [&] { return view->lastMessageID().has_value(); });
        glide();

        // Opening: the user picks the long conversation while another one shows.
        QElapsedTimer wall;
        wall.start();
        double cpu = threadCpuMillis();
        view->setPeer(QStringLiteral("agent-0"));
        settle();
        const double openMillis = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        const double openCpu = threadCpuMillis() - cpu;
        glide();

        // Appends of the shapes a conversation carries, each with its glide; each poll reads the document
        // of the append before it again.
        std::vector<double> appendCpu, appendView, glideCpu, sameCpu, sameView;
        for (int i = 0; i < appendsPerCount; ++i) {
            document.add("agent-0");
            server.serve(document.bytes(), true);
            const QString appended = QString::fromStdString(document.lastID());
            const ReadCost append = read(app, clock, [&] { return view->lastMessageID() == appended; });
            appendCpu.push_back(append.mainMillis);
            appendView.push_back(append.viewMillis);
            glideCpu.push_back(glide());
            const ReadCost same = read(app, clock, [] { return true; });
            sameCpu.push_back(same.mainMillis);
            sameView.push_back(same.viewMillis);
        }

        std::printf("%-9d %10.1f %10.1f %12.2f %12.2f %12.2f %12.2f %12.2f %8.1f\n", size, openMillis, openCpu,
                    median(appendCpu), median(appendView), median(glideCpu), median(sameCpu), median(sameView),
                    rssMegabytes());
        std::fflush(stdout);
    }
}

// 10,000 messages of 200 peers.
Document manyPeers()
{
    Document document;
    for (int i = 0; i < 200; ++i)
        document.addContact("agent-" + std::to_string(i));
    for (int i = 0; i < 10000; ++i)
        document.add("agent-" + std::to_string(i % 200));
    return document;
}

// The whole window over the server at `port`, its client started and polling, once it shows the
// 200 peers.
struct OpenWindow {
    // Before the store, whose client reads it when it is made.
    bool portSet;
    AppState app;
    QWidget window;

    explicit OpenWindow(quint16 port)
        : portSet(qputenv("QUILLMOTE_WEB_PORT", QByteArray::number(port)))
    {
        window.resize(980, 640);
        (new QVBoxLayout(&window))->addWidget(new NativeMainView(app));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("no window");
        app.client().start();
        if (!waitFor([&] { return app.sessions().size() == 200 && app.selection(); }))
            qFatal("the window did not read the state");
        settle();
    }
};

void idleFigures(int seconds)
{
    Server server;
    server.serve(manyPeers().bytes(), false);
    OpenWindow open(server.port());
    runFor(3000); // the first polls
    const double process = processCpuMillis();
    const double serverStart = server.cpuMillis();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    const double spent = processCpuMillis() - process - (server.cpuMillis() - serverStart);
    const double elapsed = static_cast<double>(wall.elapsed());
    std::printf("idle, 10000 messages / 200 peers, %d s: %.3f %% CPU, %.2f ms per 2 s poll\n", seconds,
                100 * spent / elapsed, spent / (elapsed / 2000));
}

// The child of --stream: serves the 200 peers, writes its port as a line, and from the first line it
// reads on its standard input on adds a message and announces it 10 times a second.
void serveStream()
{
    Server server;
    Document document = manyPeers();
    server.serve(document.bytes(), false);
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    int sent = 0;
    QTimer updates;
    QObject::connect(&updates, &QTimer::timeout, [&] {
        document.add("agent-" + std::to_string(sent++ % 200));
        server.serve(document.bytes(), true);
    });
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        input.setEnabled(false);
        updates.start(100);
    });
    QCoreApplication::exec();
}

void streamFigures(int seconds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve-stream")});
    if (!waitFor([&] { return child.canReadLine(); }))
        qFatal("the serving child did not start");
    OpenWindow open(static_cast<quint16>(child.readLine().trimmed().toUInt()));
    const double opened = rssMegabytes();
    double highest = opened;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] { highest = std::max(highest, rssMegabytes()); });
    sample.start(100);
    child.write("go\n");
    runFor(seconds * 1000);
    sample.stop();
    child.kill();
    child.waitForFinished();
    const double last = rssMegabytes();
    std::printf("stream, 10 updates/s for %d s over 10000 messages: RSS %.1f MB after opening, %.1f MB at the "
                "end, %.1f MB at most (%.2fx)\n",
                seconds, opened, last, highest, highest / opened);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 2 && arguments[0] == u"--idle")
        idleFigures(arguments[1].toInt());
    else if (arguments.size() == 2 && arguments[0] == u"--stream")
        streamFigures(arguments[1].toInt());
    else if (arguments.size() == 1 && arguments[0] == u"--serve-stream")
        serveStream();
    else {
        std::vector<int> sizes;
        for (const QString &argument : arguments)
            sizes.push_back(argument.toInt());
        if (sizes.empty())
            sizes = {100, 1000, 3000, 10000};
        threadFigures(sizes);
    }
    return 0;
}
