#include "StandInWeb.h"

#include "app/Log.h"
#include "cli/CLIRunner.h"
#include "state/DaemonManager.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

const QString category = QStringLiteral("stateclient");

bool spawn(qint64 port)
{
    return DaemonManager::shared().spawnWebServer(port, Log::stateclient());
}

QString standIn()
{
    return TestSupport::fixture(QStringLiteral("quillmote"));
}

// Gone, or ended and only waiting to be collected by whoever adopted it.
bool hasEnded(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // The command name stands in parentheses and may hold spaces or parentheses itself, so the
    // search runs from the last one. In `12 (a) b) Z 1` the byte two places after it is `Z`, a
    // process that has ended but is not yet collected.
    const QByteArray fields = stat.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

void writeExecutable(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    // Closed before it is run: Linux refuses to execute a file that is still open for writing.
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class DaemonManagerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void twoCallsStartOneChild();
    void toolNotFound();
    void nodeAndScript();
    void launchFails();
    void childOutlivesTheApplication();

private:
    QByteArray m_path;
};

void DaemonManagerTest::init()
{
    m_path = qgetenv("PATH");
    qunsetenv("QUILLMOTE_BIN");
    // Without this, a tool resolved in an earlier test could be used in place of the one this test
    // sets up.
    CLIRunner::forgetKeptInvocation();
}

void DaemonManagerTest::cleanup()
{
    qputenv("PATH", m_path);
    if (const std::optional<pid_t> child = DaemonManager::shared().runningChild())
        ::kill(*child, SIGTERM);
    // The wait runs the event loop until the manager has noticed the end; a child left over would
    // make the next test's spawn report it as already running.
    QTRY_VERIFY(!DaemonManager::shared().runningChild());
}

void DaemonManagerTest::twoCallsStartOneChild()
{
    StandInWeb web;
    qputenv("QUILLMOTE_BIN", QFile::encodeName(standIn()));
    ScopedLogCapture log;
    QVERIFY(spawn(web.port()));
    const std::optional<pid_t> first = DaemonManager::shared().runningChild();
    QVERIFY(first);
    // Comparing the whole list also proves that nothing else was logged in this category.
    QCOMPARE(
        log->messages(category),
        QStringList{
            QStringLiteral("daemon: spawned `%1 web --port %2` (pid %3)").arg(standIn()).arg(web.port()).arg(*first)});
    QVERIFY(web.waitUntilAnswering());

    QVERIFY(spawn(web.port()));
    QCOMPARE(log->messages(category).last(),
             QStringLiteral("daemon: our web-server child is already running (pid %1); not re-spawning").arg(*first));
    QCOMPARE(DaemonManager::shared().runningChild(), first);
    QCOMPARE(web.invocations(), QStringList{QStringLiteral(R"(["web","--port","%1"])").arg(web.port())});

    // Its end is noticed on its own, and the next call starts a new child.
    ::kill(*first, SIGTERM);
    QTRY_VERIFY(!DaemonManager::shared().runningChild());
    QVERIFY(spawn(web.port()));
    const std::optional<pid_t> second = DaemonManager::shared().runningChild();
    QVERIFY(second && *second != *first);
    QVERIFY(web.waitUntilAnswering());
    QCOMPARE(web.invocations().size(), 2);
}

void DaemonManagerTest::toolNotFound()
{
    QTemporaryDir emptyPath;
    // An empty directory as PATH hides both `quillmote` and `node`, so each place named in the
    // expected error fails.
    qputenv("PATH", QFile::encodeName(emptyPath.path()));
    qputenv("QUILLMOTE_BIN", "/nonexistent/quillmote");
    ScopedLogCapture log;
    QVERIFY(!spawn(4599));
    QVERIFY(!DaemonManager::shared().runningChild());
    const QString expected =
        QStringLiteral("daemon: could not resolve quillmote binary: ") +
        CLIError::binaryNotFound({QStringLiteral("QUILLMOTE_BIN=/nonexistent/quillmote"),
                                  QStringLiteral("PATH(quillmote)"), QStringLiteral("node(not found)")})
            .description();
    QVERIFY(log->contains(category, LogLevel::Error, expected));

    // A failure is not kept: the next call looks again.
    StandInWeb web;
    // PATH still points to the empty directory, so this success must come from QUILLMOTE_BIN.
    qputenv("QUILLMOTE_BIN", QFile::encodeName(standIn()));
    QVERIFY(spawn(web.port()));
    QVERIFY(DaemonManager::shared().runningChild());
}

void DaemonManagerTest::nodeAndScript()
{
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("arguments"));
    const QString node = bin.filePath(QStringLiteral("node"));
    // This `node` writes its arguments one per line and exits, so the record shows the exact
    // command line it was given.
    writeExecutable(node, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(record) + "'\n");
    const QString script = QDir::homePath() + QStringLiteral("/Documents/AI/Quillmote/packages/cli/dist/cli.js");
    writeExecutable(script, "// the tool's script\n");
    qputenv("PATH", QFile::encodeName(bin.path()));
    ScopedLogCapture log;

    QVERIFY(spawn(4599));
    const QStringList lines = log->messages(category);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(
        lines.first().startsWith(QStringLiteral("daemon: spawned `%1 %2 web --port 4599` (pid ").arg(node, script)),
        qPrintable(lines.first()));
    const QByteArray expected = QFile::encodeName(script) + "\nweb\n--port\n4599\n";
    QByteArray arguments;
    // The child writes on its own time, so the file may be missing or half written; it is read
    // again until the whole content matches.
    QTRY_VERIFY([&] {
        QFile file(record);
        arguments = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        return arguments == expected;
    }());
}

void DaemonManagerTest::launchFails()
{
    QTemporaryDir bin;
    const QString tool = bin.filePath(QStringLiteral("quillmote"));
    writeExecutable(tool, "not a program\n"); // executable, but no format the system can start
    qputenv("QUILLMOTE_BIN", QFile::encodeName(tool));
    ScopedLogCapture log;
    QVERIFY(!spawn(4600));
    QVERIFY(!DaemonManager::shared().runningChild());
    // The exec error of the child comes back to the caller, which is why `spawn` can return false
    // and name the reason.
    QCOMPARE(
        log->messages(category),
        QStringList{
            QStringLiteral("daemon: failed to spawn `%1 web --port 4600`: %2").arg(tool, qt_error_string(ENOEXEC))});
}

void DaemonManagerTest::childOutlivesTheApplication()
{
    StandInWeb web;
    web.serveState(stateDocument({}, {}));
    QProcess application;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set for the spawner alone; this process's manager does not know the server, so the test has
    // to end it itself.
    environment.insert(QStringLiteral("QUILLMOTE_BIN"), standIn());
    application.setProcessEnvironment(environment);
    application.start(QStringLiteral(QUILLMOTE_DAEMON_SPAWNER), {QString::number(web.port())});
    QVERIFY(application.waitForFinished());
    QCOMPARE(application.exitCode(), 0);
    const pid_t server = application.readAllStandardOutput().trimmed().toInt();
    // Text that is no number gives 0, and signalling pid 0 would hit the test's own process group.
    QVERIFY(server > 0);

    QVERIFY(web.waitUntilAnswering());
    QVERIFY(!hasEnded(server));
    QCOMPARE(::getsid(server), server); // a session of its own, out of reach of the terminal's signals
    for (const int stream : {0, 1, 2})
        QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(server).arg(stream)),
                 QStringLiteral("/dev/null"));

    ::kill(server, SIGTERM);
    QTRY_VERIFY(hasEnded(server));
}

QTEST_GUILESS_MAIN(DaemonManagerTest)
#include "tst_daemon_manager.moc"
