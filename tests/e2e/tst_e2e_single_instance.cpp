// The built notifier as the one instance on a private session bus: later starts hand their links to it.
#include "support/NotifierProcess.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QTest>

#include <csignal>

class E2eSingleInstanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void laterStartsHandTheirLinksOver();
    void firstStartWithABadLinkRunsOn();
    void secondStartWithoutBusLeavesTheSocketAlone();
};

void E2eSingleInstanceTest::laterStartsHandTheirLinksOver()
{
    NotifierProcess notifier;
    const QString autostart = notifier.environment().value(QStringLiteral("XDG_CONFIG_HOME")) +
                              QStringLiteral("/autostart/com.quillmote.Notifier.desktop");
    QVERIFY(!QFileInfo::exists(autostart));

    QVERIFY2(notifier.launch(), qPrintable(notifier.log()));
    QVERIFY(notifier.log().contains(QStringLiteral("[lifecycle] info: login-item: registered via XDG autostart\n")));
    QVERIFY(QFileInfo::exists(autostart));
    // Offscreen there is no tray: once the few seconds a late panel has are over, one warning says how to
    // reach the window and the settings instead.
    QTRY_COMPARE_WITH_TIMEOUT(
        notifier.log().count(QStringLiteral("[menubar] warning: menubar: no status notifier host or system tray runs")),
        1, 15000);

    QCOMPARE(
        NotifierProcess(notifier.environment()).run({QStringLiteral("quillmote://conversation/alice")}, 15000).exitCode,
        0);
    QTRY_VERIFY2_WITH_TIMEOUT(
        notifier.log().contains(QStringLiteral("[lifecycle] info: url-scheme: deep-link → opened + selected @alice\n")),
        qPrintable(notifier.log()), 10000);
    QVERIFY(notifier.log().contains(QStringLiteral("[mainwindow] info: open: window foregrounded\n")));

    // A link the instance refuses: it logs why, and the start that handed it over says why and exits 2.
    const NotifierExit refused =
        NotifierProcess(notifier.environment()).run({QStringLiteral("QUILLMOTE://conversation/alice")}, 15000);
    QCOMPARE(refused.exitCode, 2);
    QCOMPARE(refused.standardError,
             QStringLiteral("quillmote-notifier：QUILLMOTE://conversation/alice 不是 quillmote: 链接（链接的写法见 "
                            "quillmote-notifier --help）\n"));
    QTRY_VERIFY_WITH_TIMEOUT(
        notifier.log().contains(QStringLiteral("[lifecycle] error: url-scheme: ignoring non-quillmote URL\n")), 10000);

    QCOMPARE(NotifierProcess(notifier.environment()).run({}, 15000).exitCode, 0);
    QTRY_COMPARE(notifier.log().count(QStringLiteral("open: window foregrounded\n")), 2);
    QCOMPARE(notifier.log().count(QStringLiteral("[menubar] warning:")), 1);
    QCOMPARE(notifier.stop().exitCode, 0);

    // The next launch finds its login item and leaves it alone.
    NotifierProcess again(notifier.environment());
    QVERIFY(again.launch());
    QVERIFY(!again.log().contains(QStringLiteral("login-item")));
    QCOMPARE(again.stop().exitCode, 0);
}

void E2eSingleInstanceTest::firstStartWithABadLinkRunsOn()
{
    NotifierProcess notifier;
    QVERIFY2(notifier.launch({QStringLiteral("quillmote://nonsense/x")}), qPrintable(notifier.log()));
    QVERIFY(notifier.log().contains(QStringLiteral(
        "quillmote-notifier：链接 quillmote://nonsense/x 没有指明对话（链接的写法见 quillmote-notifier --help）\n")));
    QTRY_VERIFY2_WITH_TIMEOUT(notifier.log().contains(QStringLiteral(
                                  "[lifecycle] error: url-scheme: no conversation target in quillmote://nonsense/x\n")),
                              qPrintable(notifier.log()), 10000);
    QVERIFY(notifier.isRunning());
    QCOMPARE(notifier.stop().exitCode, 0);
}

void E2eSingleInstanceTest::secondStartWithoutBusLeavesTheSocketAlone()
{
    NotifierProcess first;
    const QString socketPath = first.socketPath();
    QVERIFY2(first.launch(), qPrintable(first.log()));
    QTRY_VERIFY_WITH_TIMEOUT(
        first.log().contains(QStringLiteral("[socket] info: socket: listening at ") + socketPath + u'\n'), 10000);

    // Without a session bus the second start cannot hand over and runs on its own, without the socket.
    NotifierProcess second(first.environment());
    second.environment().insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                QStringLiteral("unix:path=") + first.home() + QStringLiteral("/no-bus"));
    QVERIFY2(second.launch(), qPrintable(second.log()));
    // The message must carry the first process's pid, which shows that the second found the actual
    // holder of the socket.
    QTRY_VERIFY2_WITH_TIMEOUT(second.log().contains(QStringLiteral("[socket] error: socket: another instance (pid ") +
                                                    QString::number(first.pid()) + QStringLiteral(") holds ") +
                                                    socketPath + QStringLiteral(" — IPC disabled, app still runs\n")),
                              qPrintable(second.log()), 10000);
    // A hang-up ends it as SIGTERM does.
    QCOMPARE(second.stop(SIGHUP).exitCode, 0);

    // A leftover file would also pass this check, so a client connects as well and its frame has
    // to turn up in the first process's log.
    QVERIFY(QFileInfo::exists(socketPath));
    TestSupport::UnixClient client;
    QVERIFY(client.connectTo(socketPath));
    QVERIFY(client.send(R"({"type":"notify","sender":"alice","body":"hi","msgId":"m1"})"
                        "\n"));
    QTRY_VERIFY2_WITH_TIMEOUT(first.log().contains(QStringLiteral("[notify] info: socket: onNotify m1 from @alice\n")),
                              qPrintable(first.log()), 10000);
    QCOMPARE(first.stop(SIGHUP).exitCode, 0);
    // The owner removes its socket when it ends, whereas the end of the second process left it in
    // place.
    QVERIFY(!QFileInfo::exists(socketPath));
}

QTEST_GUILESS_MAIN(E2eSingleInstanceTest)
#include "tst_e2e_single_instance.moc"
