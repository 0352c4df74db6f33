// From process start to the first painted frame of a window: the built notifier opening its settings
// window (--preferences) and its conversation window (QUILLMOTE_OPEN_WINDOW=1), each in turn with
// empty_window, a Qt program that opens an empty window of the same size, and with empty_window showing one
// of the window's texts in a label (the "vs text" row: the share of a program's first text, which an empty
// window never pays). The conversation window reads
// a local state server: an empty document, then 10,000 messages of one peer, where the first painted
// message bubble is the content's figure too. Every launch gets a fresh home; the figures come from
// PaintProbe, preloaded into both programs. Run it with bench/window_paint.sh, which gives it a display
// and a session bus of its own:
//   window_paint [runs=5]
#include "OwnHome.h"
#include "StateServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

const QString applicationName = QStringLiteral("com.quillmote.Notifier");

struct Case {
    const char *name;
    QStringList notifierArguments;
    QStringList notifierSwitches; // environment entries NAME=VALUE
    QSize size;
    QString firstText; // a text the window shows, for the floor that shows only it
    int messages;      // in the served document
    bool withContent;  // also the first message bubble painted
};

QString binary(const QString &relative)
{
    return QCoreApplication::applicationDirPath() + u'/' + relative;
}

// One launch of `program`: the probe's figures by name ("window", "content"); empty when it failed.
std::map<QString, double> launch(const QString &program, const QStringList &arguments, const QStringList &extra,
                                 const QByteArray &contentClass)
{
    QTemporaryDir root;
    const QString report = root.filePath(QStringLiteral("report"));
    QProcessEnvironment environment = ownHomeEnvironment(root.path());
    environment.insert(QStringLiteral("LD_PRELOAD"), binary(QStringLiteral("libpaint_probe.so")));
    environment.insert(QStringLiteral("PAINT_PROBE_REPORT"), report);
    if (!contentClass.isEmpty())
        environment.insert(QStringLiteral("PAINT_PROBE_CLASS"), QString::fromLatin1(contentClass));
    for (const QString &entry : extra)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    environment.insert(QStringLiteral("PAINT_PROBE_LAUNCHED_NS"),
                       QString::number(QDeadlineTimer::current().deadlineNSecs()));
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    // The next notifier must find the single-instance name free, or it hands its request over.
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    QElapsedTimer released;
    released.start();
    while (bus && bus->isServiceRegistered(applicationName) && released.elapsed() < 5000)
        QThread::msleep(2);

    std::map<QString, double> figures;
    QFile file(report);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 2)
                figures[QString::fromLatin1(fields[0])] = fields[1].toDouble();
        }
    }
    return figures;
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

QString spreadText(const std::vector<double> &values)
{
    const Spread s = spread(values);
    return QStringLiteral("%1 / %2 / %3").arg(s.min, 0, 'f', 1).arg(s.median, 0, 'f', 1).arg(s.max, 0, 'f', 1);
}

// A stand-in peer from the fixtures, for as long as the bench runs.
class Peer {
public:
    explicit Peer(const QString &name)
    {
        m_process.setProgram(binary(QStringLiteral("../fixtures/bin/") + name));
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted())
            std::fprintf(stderr, "window_paint: no %s, the notifier runs without it\n", qPrintable(name));
    }
    ~Peer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

private:
    QProcess m_process;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int runs = std::max(1, QCoreApplication::arguments().value(1, QStringLiteral("5")).toInt());
    if (!QDBusConnection::sessionBus().isConnected())
        qFatal("window_paint needs a session bus (run it with bench/window_paint.sh)");
    const Peer watcher(QStringLiteral("sni-watcher"));
    const Peer notifications(QStringLiteral("notification-server"));
    QThread::msleep(300); // the peers own their names

    const QStringList openWindow{QStringLiteral("QUILLMOTE_OPEN_WINDOW=1")};
    const std::vector<Case> cases{
        {"settings window", {QStringLiteral("--preferences")}, {}, {500, 430}, QStringLiteral("消息提示音"), 0, false},
        {"conversation window, empty document", {}, openWindow, {980, 640}, QStringLiteral("搜索会话"), 0, false},
        {"conversation window, 10000 messages", {}, openWindow, {980, 640}, QStringLiteral("搜索会话"), 10000, true},
    };
    std::printf("%-38s %-8s %24s %24s %24s\n", "process start → painted, ms", "", "floor min / med / max",
                "notifier min / med / max", "ratio min / med / max");
    for (const Case &shown : cases) {
        StateServer::Server server;
        StateServer::Document document;
        document.addContact("agent-0");
        for (int i = 0; i < shown.messages; ++i)
            document.add("agent-0");
        server.serve(document.bytes(), false);
        QStringList switches = shown.notifierSwitches;
        switches << QStringLiteral("QUILLMOTE_WEB_PORT=%1").arg(server.port());

        const QByteArray contentClass = shown.withContent ? QByteArrayLiteral("NativeMessageBubble") : QByteArray();
        std::vector<double> floor, window, content, windowRatio, contentRatio, textFloor, textRatio;
        for (int run = 0; run < runs; ++run) {
            const auto bare =
                launch(binary(QStringLiteral("empty_window")),
                       {QString::number(shown.size.width()), QString::number(shown.size.height())}, {}, {});
            const auto withText = launch(
                binary(QStringLiteral("empty_window")),
                {QString::number(shown.size.width()), QString::number(shown.size.height()), shown.firstText}, {}, {});
            const auto notifier = launch(binary(QStringLiteral("../quillmote-notifier")), shown.notifierArguments,
                                         switches, contentClass);
            if (!bare.count(QStringLiteral("window")) || !withText.count(QStringLiteral("window")) ||
                !notifier.count(QStringLiteral("window")) ||
                (shown.withContent && !notifier.count(QStringLiteral("content")))) {
                std::fprintf(stderr, "window_paint: a launch of \"%s\" painted nothing\n", shown.name);
                continue;
            }
            const double base = bare.at(QStringLiteral("window"));
            floor.push_back(base);
            window.push_back(notifier.at(QStringLiteral("window")));
            windowRatio.push_back(window.back() / base);
            textFloor.push_back(withText.at(QStringLiteral("window")));
            textRatio.push_back(window.back() / textFloor.back());
            if (shown.withContent) {
                content.push_back(notifier.at(QStringLiteral("content")));
                contentRatio.push_back(content.back() / base);
            }
        }
        std::printf("%-38s %-8s %24s %24s %24s\n", shown.name, "window", qPrintable(spreadText(floor)),
                    qPrintable(spreadText(window)), qPrintable(spreadText(windowRatio)));
        std::printf("%-38s %-8s %24s %24s %24s\n", "", "vs text", qPrintable(spreadText(textFloor)), "",
                    qPrintable(spreadText(textRatio)));
        if (shown.withContent)
            std::printf("%-38s %-8s %24s %24s %24s\n", "", "content", "", qPrintable(spreadText(content)),
                        qPrintable(spreadText(contentRatio)));
        std::fflush(stdout);
    }
    return 0;
}
