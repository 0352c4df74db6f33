// The built notifier on an X display with a tray watcher and a notification server: one frame from the
// tool reaches the tray menu, the capsule and a banner, and a reply typed into the banner comes back.
#include "alerts_banners/NotificationServerFixture.h"
#include "support/DbusMenuProbe.h"
#include "support/DesktopProbe.h"
#include "support/NotifierProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The notifier's mapped window that hangs 4 px below the top of the 1920 px screen, centred.
QString capsuleWindow()
{
    for (const QString &window : DesktopProbe::visibleWindows()) {
        const QVariantMap frame = DesktopProbe::geometry(window);
        const int x = frame.value(QStringLiteral("X")).toInt();
        const int width = frame.value(QStringLiteral("WIDTH")).toInt();
        // Centring is tested without a division: a width of 300 at x 810 gives 2 * 810 + 300 =
        // 1920. The tolerance of 2 admits odd widths, where 301 at x 809 gives 1919. A geometry
        // without "Y" reads as 0 and is passed over.
        if (frame.value(QStringLiteral("Y")).toInt() == 4 && width > 100 && std::abs(2 * x + width - 1920) <= 2)
            return window;
    }
    return {};
}

} // namespace

class E2eNotchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameReachesTrayCapsuleAndBannerAndTheReplyComesBack();
};

void E2eNotchTest::frameReachesTrayCapsuleAndBannerAndTheReplyComesBack()
{
    // The watcher and the notification server are up before the notifier starts, so it finds both
    // from its first moment.
    QProcess watcher;
    watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    watcher.start(TestSupport::fixture(QStringLiteral("sni-watcher")), {});
    // A started process has not necessarily taken its bus name yet, so the name is what is waited
    // for.
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(DbusMenuProbe::watcherService).value());
    NotificationServerFixture server;
    QVERIFY(server.start({QStringLiteral("--capabilities"), QStringLiteral("actions,inline-reply")}));

    NotifierProcess notifier;
    QVERIFY(notifier.start());

    // Filled by the polling lambda below and used later for its service and menu path; an empty
    // path means that no item has shown up yet.
    DbusMenuProbe::Item tray;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            tray = DbusMenuProbe::firstItem();
            return !tray.menuPath.isEmpty();
        }(),
        15000);
    const QString socketPath = notifier.socketPath();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath), 10000);
    // The frame is sent only after this line, since a banner depends on the permission to post
    // one.
    QTRY_VERIFY(notifier.log().contains(QStringLiteral("[notify] info: notifications: authorization granted")));
    // The tool's side is a real socket peer: what socat reads from the socket comes out on its stdout.
    QProcess tool;
    tool.start(QStringLiteral("socat"), {QStringLiteral("-"), QStringLiteral("UNIX-CONNECT:") + socketPath});
    QVERIFY(tool.waitForStarted());
    // The line feed stands in a literal of its own, as a raw literal would send a backslash and an
    // "n". It ends the frame.
    tool.write(R"({"type":"notify","sender":"bob","title":"Bob","body":"hi there","msgId":"m1"})"
               "\n");

    DbusMenuProbe::MenuNode menu;
    QTRY_VERIFY([&] {
        menu = DbusMenuProbe::layout(tray.service, tray.menuPath);
        // The size is tested first, which keeps the indices 2 and 3, here and below, inside the
        // list.
        return menu.children.size() > 3 && menu.children[2].label() == QStringLiteral("最近消息 · 1 未读");
    }());
    const QString entry = DbusMenuProbe::hostText(menu.children[3].label());
    // Only both ends of the entry are compared; what stands between the name and the body is left
    // open.
    QVERIFY2(entry.startsWith(QStringLiteral("● Bob  ·  ")) && entry.endsWith(QStringLiteral("\nhi there")),
             qPrintable(entry));

    // The failure text lists the visible windows, to show what was on the screen instead.
    QTRY_VERIFY2_WITH_TIMEOUT(!capsuleWindow().isEmpty(), qPrintable(DesktopProbe::visibleWindows().join(u' ')), 10000);
    QTRY_VERIFY2(notifier.log().contains(QStringLiteral("[notch] info: notch: show m1 from @bob\n")),
                 qPrintable(notifier.log()));
    // A tray host runs: nothing to warn about.
    QVERIFY(!notifier.log().contains(QStringLiteral("[menubar] warning:")));

    QTRY_COMPARE(server.calls().size(), 1);
    const QJsonObject call = server.calls().at(0).toObject();
    QCOMPARE(call.value(QStringLiteral("summary")).toString(), QStringLiteral("Bob"));
    QCOMPARE(call.value(QStringLiteral("body")).toString(), QStringLiteral("hi there"));
    // The id recorded with the call ties the typed answer to this banner.
    server.reply(static_cast<uint>(call.value(QStringLiteral("id")).toInt()), QStringLiteral("on it"));

    // Output of socat can come in pieces, so the test waits for a whole line before it reads.
    QTRY_VERIFY(tool.canReadLine());
    const QJsonObject reply = QJsonDocument::fromJson(tool.readLine().trimmed()).object();
    // The whole object is compared, so an extra key fails too. The sender and msgId are those of
    // the frame sent above, which ties the answer to its message.
    QCOMPARE(reply, (QJsonObject{{QStringLiteral("type"), QStringLiteral("reply")},
                                 {QStringLiteral("sender"), QStringLiteral("bob")},
                                 {QStringLiteral("text"), QStringLiteral("on it")},
                                 {QStringLiteral("msgId"), QStringLiteral("m1")}}));
    // The log holds a placeholder where the reply's text would be, and this line requires it.
    QTRY_VERIFY(notifier.log().contains(
        QStringLiteral(R"([reply] info: reply → CLI: @bob "<private>" msgId=m1 delivered=true)")));

    // The end of its input makes socat close the connection and exit, which happens while the
    // notifier still runs.
    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished(10000));
    notifier.stop();
    DesktopProbe::stop(&watcher);
}

QTEST_MAIN(E2eNotchTest)
#include "tst_e2e_notch.moc"
