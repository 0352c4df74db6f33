// The built notifier against a real socket peer (socat).
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

using TestSupport::waitUntil;

class E2eSocketTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesFromSocatAreLoggedAndSigtermCleansUp();
};

void E2eSocketTest::framesFromSocatAreLoggedAndSigtermCleansUp()
{
    QTemporaryDir home;
    const QString socketPath = home.path() + u"/notifier.sock"_qs;
    QProcess notifier;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUILLMOTE_HOME"_qs, home.path());
    environment.insert(u"QUILLMOTE_LOG_STDERR"_qs, u"1"_qs);
    notifier.setProcessEnvironment(environment);
    QString log;
    connect(&notifier, &QProcess::readyReadStandardError, this,
            [&] { log += QString::fromUtf8(notifier.readAllStandardError()); });
    notifier.start(TestSupport::notifierBinary(), {});
    QVERIFY(notifier.waitForStarted());
    QVERIFY2(waitUntil([&] { return log.contains(u"[socket] info: socket: listening at "_qs + socketPath); },
                       std::chrono::seconds(10)),
             qPrintable(log));

    struct stat info {};
    QCOMPARE(::stat(socketPath.toUtf8().constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);

    QProcess socat;
    socat.start(u"socat"_qs, {u"-"_qs, u"UNIX-CONNECT:"_qs + socketPath});
    QVERIFY(socat.waitForStarted());
    socat.write(R"({"type":"notify","sender":"alice","body":"hi","msgId":"m1"})"
                "\n"
                R"({"type":"notify","sender":"bob","title":"Bob","body":"yo"})"
                "\n"
                "garbage\n");
    socat.closeWriteChannel();
    QVERIFY(socat.waitForFinished(10000));
    QCOMPARE(socat.exitCode(), 0);

    QVERIFY2(waitUntil([&] {
                 return log.contains(u"[notify] info: socket: onNotify m1 from @alice\n"_qs)
                        && log.contains(u"[notify] info: socket: onNotify <no-id> from Bob\n"_qs)
                        && log.contains(u"[socket] info: socket: ignored unparseable frame (7 bytes)\n"_qs);
             }),
             qPrintable(log));

    ::kill(static_cast<pid_t>(notifier.processId()), SIGTERM);
    QVERIFY(notifier.waitForFinished(10000));
    QCOMPARE(notifier.exitStatus(), QProcess::NormalExit);
    QCOMPARE(notifier.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(socketPath));
}

QTEST_GUILESS_MAIN(E2eSocketTest)
#include "tst_e2e_socket.moc"
