// The built notifier against a real socket peer (socat).
#include "support/NotifierProcess.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

// Follows frames from a socat process through the notifier's Unix socket into its log, then ends
// the notifier with SIGTERM. The test waits for the listening message first, because before it the
// socket file need not exist for stat or socat.
class E2eSocketTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesFromSocatAreLoggedAndSigtermCleansUp();
};

void E2eSocketTest::framesFromSocatAreLoggedAndSigtermCleansUp()
{
    NotifierProcess notifier;
    const QString socketPath = notifier.socketPath();
    QVERIFY(notifier.start());
    QTRY_VERIFY2_WITH_TIMEOUT(
        notifier.log().contains(QStringLiteral("[socket] info: socket: listening at ") + socketPath),
        qPrintable(notifier.log()), 10000);

    struct stat info {};
    QCOMPARE(::stat(socketPath.toUtf8().constData(), &info), 0);
    // The mask drops the file type bits from st_mode; what remains is read and write for the owner
    // alone.
    QCOMPARE(info.st_mode & 0777, 0600u);

    QProcess socat;
    socat.start(QStringLiteral("socat"), {QStringLiteral("-"), QStringLiteral("UNIX-CONNECT:") + socketPath});
    QVERIFY(socat.waitForStarted());
    // One frame per line. The first has an id but no title and is logged with the handle, the
    // second has a title but no id, and "garbage" counts as 7 bytes, without its newline.
    socat.write(R"({"type":"notify","sender":"alice","body":"hi","msgId":"m1"})"
                "\n"
                R"({"type":"notify","sender":"bob","title":"Bob","body":"yo"})"
                "\n"
                "garbage\n");
    // End of input lets socat finish by itself.
    socat.closeWriteChannel();
    QVERIFY(socat.waitForFinished(10000));
    QCOMPARE(socat.exitCode(), 0);

    QTRY_VERIFY2(
        notifier.log().contains(QStringLiteral("[notify] info: socket: onNotify m1 from @alice\n")) &&
            notifier.log().contains(QStringLiteral("[notify] info: socket: onNotify <no-id> from Bob\n")) &&
            notifier.log().contains(QStringLiteral("[socket] info: socket: ignored unparseable frame (7 bytes)\n")),
        qPrintable(notifier.log()));

    QCOMPARE(notifier.stop(SIGTERM).exitCode, 0);
    QVERIFY(!QFileInfo::exists(socketPath));
}

QTEST_GUILESS_MAIN(E2eSocketTest)
#include "tst_e2e_socket.moc"
