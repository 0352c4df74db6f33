#pragma once

// What the tray benchmarks share: the desktop's peers (a status-notifier watcher that timestamps every
// registration, the notification server stand-in), a program started with a throw-away home, and its
// figures read from /proc. Run them on a display and a private bus: bench/xvfb-session.sh gives both.

#include "OwnHome.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include <unistd.h>

namespace TrayBench {

using namespace std::chrono_literals;

inline qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

inline void waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline void settle(std::chrono::milliseconds span)
{
    waitFor([] { return false; }, span);
}

// False, with a hint on standard error, where `bench` runs without the display and the private bus it needs.
inline bool onPrivateSession(const char *bench, const char *path)
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    std::fprintf(stderr, "%s: run me on a display and a private bus: bench/xvfb-session.sh %s\n", bench, path);
    return false;
}

// The value after `name` on the command line, or `fallback`.
inline QString option(const QString &name, const QString &fallback)
{
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 ? arguments.value(at + 1) : fallback;
}

inline QString fixture(const QString &name)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../fixtures/bin/") + name;
}

// One of the desktop's peers, started for the whole benchmark; ready once it printed "ready".
class Peer {
public:
    explicit Peer(const QString &program, const QStringList &arguments = {})
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                         [this] { m_output += m_process.readAllStandardOutput(); });
        m_process.start();
        waitFor([this] { return m_output.contains("ready") || m_process.state() == QProcess::NotRunning; }, 10s);
    }
    ~Peer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    bool ready() const { return m_output.contains("ready"); }
    QByteArray &output() { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};

// The watcher stand-in: every registration with the time it arrived.
class Watcher {
public:
    Watcher()
        : m_peer(fixture(QStringLiteral("sni-watcher")), {QStringLiteral("--timestamps")})
    {
    }
    bool ready() const { return m_peer.ready(); }
    // The arrival time of the next registration since the last one taken; 0 when none came in `limit`.
    qint64 nextRegistrationNs(std::chrono::milliseconds limit)
    {
        qint64 at = 0;
        waitFor(
            [&] {
                QByteArray &output = m_peer.output();
                const qsizetype start = output.indexOf("registered ");
                const qsizetype end = start < 0 ? -1 : output.indexOf('\n', start);
                if (end < 0)
                    return false;
                const QByteArray line = output.mid(start, end - start);
                output.remove(0, end + 1);
                at = line.mid(line.lastIndexOf(" at ") + 4).toLongLong();
                return true;
            },
            limit);
        return at;
    }

private:
    Peer m_peer;
};

// A program started on this display and bus as a desktop starts it, in a home of its own. Its log, on
// standard error, is read only to count the lines that hold `countedLine`, if one is given.
class Program {
public:
    explicit Program(const QString &path, const QByteArray &countedLine = {})
        : m_countedLine(countedLine)
    {
        QProcessEnvironment environment = ownHomeEnvironment(m_root.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process.setProcessEnvironment(environment);
        m_process.setProgram(path);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        if (m_countedLine.isEmpty())
            m_process.setStandardErrorFile(QProcess::nullDevice());
        else
            QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { readLog(); });
        m_startedNs = monotonicNs();
        m_process.start();
        m_process.waitForStarted(10000);
    }
    ~Program()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    qint64 pid() const { return m_process.processId(); }
    qint64 startedNs() const { return m_startedNs; }
    bool running() const { return m_process.state() == QProcess::Running; }
    QString socketPath() const { return m_root.path() + QStringLiteral("/q/notifier.sock"); }
    qint64 countedLines() const { return m_counted; }

private:
    void readLog()
    {
        m_partial += m_process.readAllStandardError();
        qsizetype start = 0;
        for (qsizetype end; (end = m_partial.indexOf('\n', start)) >= 0; start = end + 1) {
            if (QByteArrayView(m_partial.constData() + start, end - start).contains(m_countedLine))
                ++m_counted;
        }
        m_partial.remove(0, start);
    }

    QTemporaryDir m_root{QDir::tempPath() + QStringLiteral("/qmtray-XXXXXX")};
    QProcess m_process;
    QByteArray m_countedLine;
    QByteArray m_partial;
    qint64 m_counted = 0;
    qint64 m_startedNs = 0;
};

inline QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The kB figure of a "Name:   123 kB" line.
inline qint64 kibField(const QByteArray &text, const QByteArray &name)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

inline double ticksToSeconds(const QByteArray &stat)
{
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// User and system CPU time of the whole process.
inline double cpuSeconds(qint64 pid)
{
    return ticksToSeconds(procFile(pid, "stat"));
}

// CPU time of each thread, by the thread's name.
inline std::vector<std::pair<QString, double>> threadSeconds(qint64 pid)
{
    std::vector<std::pair<QString, double>> threads;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        const QString name = QString::fromUtf8(text.mid(open + 1, text.lastIndexOf(')') - open - 1));
        threads.emplace_back(tid == QString::number(pid) ? QStringLiteral("main") : name, ticksToSeconds(text));
    }
    return threads;
}

// Shared objects mapped into the process.
inline qsizetype sharedLibraries(qint64 pid)
{
    QSet<QByteArray> paths;
    for (const QByteArray &line : procFile(pid, "maps").split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.contains(".so"))
            paths.insert(line.mid(slash));
    }
    return paths.size();
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    return {values.front(), median, values.back()};
}

} // namespace TrayBench
