// The built notifier raises its soft descriptor limit for the tool processes that connect to it, and the
// tool it runs gets back the limit the notifier started with.
#include "ipc/SocketServer.h"
#include "support/NotifierProcess.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/resource.h>

using TestSupport::UnixClient;

namespace {

// The desktop's usual soft limit.
constexpr rlim_t desktopSoftLimit = 1024;
// More idle clients than that limit leaves room for.
constexpr int idleClients = 1100;

// The soft limit in /proc/<pid>/limits, or -1.
long long softDescriptorLimit(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : limits.readAll().split('\n')) {
        if (line.startsWith("Max open files"))
            return line.mid(26).simplified().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class DescriptorLimitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toolGetsTheOriginalLimitBesideManyClients();
};

void DescriptorLimitTest::toolGetsTheOriginalLimitBesideManyClients()
{
    rlimit original{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &original), 0);
    if (original.rlim_max < 4 * desktopSoftLimit)
        QSKIP("the hard descriptor limit is too low to tell a raised soft limit from the desktop's");
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &original); });

    // The tool: a script that records its soft limit and hands over to the stand-in.
    QTemporaryDir dir;
    const QString recorded = dir.filePath(QStringLiteral("limits"));
    const QString tool = dir.filePath(QStringLiteral("quillmote"));
    {
        QFile script(tool);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nulimit -n >>'" + recorded.toUtf8() + "'\nexec '" +
                     TestSupport::fixture(QStringLiteral("quillmote")).toUtf8() + "' \"$@\"\n");
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        QFile scenario(dir.filePath(QStringLiteral("scenario.json")));
        QVERIFY(scenario.open(QIODevice::WriteOnly));
        scenario.write(R"({"whoami": {"stdout": "{\"handle\":\"me\"}\n"}})");
    }
    NotifierProcess notifier;
    notifier.environment().insert(QStringLiteral("QUILLMOTE_BIN"), tool);
    notifier.environment().insert(QStringLiteral("QUILLMOTE_STANDIN_SCENARIO"),
                                  dir.filePath(QStringLiteral("scenario.json")));

    // Started as a desktop starts it, it raises its own limit to the hard one.
    rlimit desktop = original;
    desktop.rlim_cur = desktopSoftLimit;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &desktop), 0);
    const bool launched = notifier.launch();
    rlimit raised = original;
    raised.rlim_cur = original.rlim_max;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &raised), 0);
    QVERIFY2(launched, qPrintable(notifier.log()));
    QCOMPARE(softDescriptorLimit(notifier.pid()), static_cast<long long>(original.rlim_max));
    QTRY_VERIFY(notifier.log().contains(QStringLiteral("socket: listening at ")));

    // More idle tool processes than the desktop's limit would leave room for.
    std::vector<std::unique_ptr<UnixClient>> idle;
    for (int i = 0; i < idleClients; ++i) {
        idle.push_back(std::make_unique<UnixClient>());
        QVERIFY(idle.back()->connectTo(notifier.socketPath()));
    }

    // Those past the client bound are turned away, with one line.
    const QString refusal = QStringLiteral("[socket] error: socket: too many clients (%1) — new connections dropped "
                                           "until one leaves\n")
                                .arg(SocketServer::maxClients);
    QTRY_VERIFY2(notifier.log().contains(refusal), qPrintable(notifier.log()));

    // An action that runs the tool still works, and the tool sees the desktop's limit.
    NotifierProcess front(notifier.environment());
    const NotifierExit whoami =
        front.run({QStringLiteral("action"), QStringLiteral("run"), QStringLiteral("WhoamiIntent")});
    QVERIFY2(whoami.exitCode == 0, qPrintable(whoami.standardError + notifier.log()));
    QVERIFY2(whoami.standardOutput.contains(QStringLiteral("@me")), qPrintable(whoami.standardOutput));
    QFile limits(recorded);
    QVERIFY(limits.open(QIODevice::ReadOnly));
    QCOMPARE(limits.readAll().trimmed(), QByteArray::number(desktopSoftLimit));
    QCOMPARE(notifier.log().count(refusal), 1);
    QVERIFY(notifier.stop().ended);
}

QTEST_GUILESS_MAIN(DescriptorLimitTest)
#include "tst_descriptor_limit.moc"
