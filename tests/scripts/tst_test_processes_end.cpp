// What a test starts ends with the test, however the test ends: a test process that dies leaves no bus, fake
// peer or notifier behind, and the sandbox that runs each test ends whatever else it left.
#include "support/TestSupport.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>
#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

// Whether `pid` has ended. This process adopts the orphans of its descendants, and reaps them here.
bool ended(pid_t pid)
{
    int status = 0;
    const pid_t reaped = ::waitpid(pid, &status, WNOHANG);
    return reaped == pid || (reaped < 0 && ::kill(pid, 0) != 0 && errno == ESRCH);
}

// The process ids that `program` prints on its one line, once it has ended.
QList<pid_t> printedPids(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    QList<pid_t> pids;
    for (const QByteArray &field : process.readAllStandardOutput().trimmed().split(' '))
        pids.append(static_cast<pid_t>(field.toLongLong()));
    return pids;
}

} // namespace

class TestProcessesEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void startedBySupportEndWithADeadTest();
    void sandboxEndsWhatATestLeft();

private:
    void expectEnded(const QList<pid_t> &pids, qsizetype count);
};

void TestProcessesEndTest::initTestCase()
{
    QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
}

void TestProcessesEndTest::expectEnded(const QList<pid_t> &pids, qsizetype count)
{
    const auto endLeftovers = qScopeGuard([&pids] {
        for (const pid_t pid : pids) {
            if (pid > 0 && !ended(pid)) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    });
    QCOMPARE(pids.size(), count);
    for (const pid_t pid : pids) {
        QVERIFY(pid > 0);
        QTRY_VERIFY2_WITH_TIMEOUT(ended(pid), qPrintable(QStringLiteral("process %1 still runs").arg(pid)), 10000);
    }
}

void TestProcessesEndTest::startedBySupportEndWithADeadTest()
{
    expectEnded(printedPids(QStringLiteral(QUILLMOTE_TEST_PROCESS_THAT_DIES), {}), 3);
}

void TestProcessesEndTest::sandboxEndsWhatATestLeft()
{
    // A test that leaves a child holding its output and dies.
    expectEnded(
        printedPids(TestSupport::sourceDir() + QStringLiteral("/tests/run-test.sh"),
                    {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("sleep 300 & echo $!; kill -KILL $$")}),
        1);
}

QTEST_GUILESS_MAIN(TestProcessesEndTest)
#include "tst_test_processes_end.moc"
