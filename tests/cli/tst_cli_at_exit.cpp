// A tool run that ends while the process exits: the job still logs its end, after every static
// destructor of the program has run, and nothing it touches has been freed.
#include "app/Log.h"
#include "cli/CLIRunner.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr auto endLine = "cli: friends exit 3";

// Whether the job's end was logged; never freed, so that it outlives whatever the job touches.
struct Arrival {
    std::mutex lock;
    std::condition_variable arrived;
    bool seen = false;
};

Arrival &arrival()
{
    static Arrival *const instance = new Arrival;
    return *instance;
}

// Owned by the log alone, so that it lives exactly as long as the log keeps it.
class EndLineSink final : public LogSink {
public:
    void write(const LogEntry &entry) override
    {
        if (entry.message != QLatin1String(endLine))
            return;
        std::lock_guard lock(arrival().lock);
        arrival().seen = true;
        arrival().arrived.notify_all();
    }
};

// Constructed before, so destroyed after, every static object of the program and its library: lets the
// tool end at that point and waits for the job's log line.
struct EndAfterStaticDestructors {
    QByteArray gate;
    ~EndAfterStaticDestructors()
    {
        if (gate.isEmpty())
            return;
        ::close(::open(gate.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        std::unique_lock lock(arrival().lock);
        if (!arrival().arrived.wait_for(lock, std::chrono::seconds(20), [] { return arrival().seen; })) {
            std::fprintf(stderr, "FAIL: the job that ended at exit did not log \"%s\"\n", endLine);
            std::_Exit(1);
        }
    }
};

__attribute__((init_priority(101))) EndAfterStaticDestructors g_endAtExit;

} // namespace

class CLIAtExitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void jobEndsWhileTheProcessExits();
};

void CLIAtExitTest::jobEndsWhileTheProcessExits()
{
    // Kept, as a tool of the user's is: the process exits without removing it.
    auto *folder = new QTemporaryDir;
    folder->setAutoRemove(false);
    const QString tool = folder->filePath(QStringLiteral("quillmote"));
    QFile script(tool);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n: > \"$0.started\"\nwhile [ ! -e \"$0.go\" ]; do sleep 0.05; done\nexit 3\n");
    script.close();
    QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
    qputenv("QUILLMOTE_BIN", QFile::encodeName(tool));
    CLIRunner::forgetKeptInvocation();

    Log::setSink(std::make_shared<EndLineSink>());
    // Never awaited: the test ends while the tool runs.
    new QCoro::Task<QString>(CLIRunner().runJSON<QString>({QStringLiteral("friends"), QStringLiteral("--json")}));
    QTRY_VERIFY(QFileInfo::exists(tool + QStringLiteral(".started")));
    g_endAtExit.gate = QFile::encodeName(tool + QStringLiteral(".go"));
}

QTEST_GUILESS_MAIN(CLIAtExitTest)
#include "tst_cli_at_exit.moc"
