// The built notifier on an X display with a tray watcher and a notification server: one frame from the
// tool reaches the tray menu, the capsule and a banner, and a reply typed into the banner comes back.
#include "alerts_banners/NotificationServerFixture.h"
#include "alerts_tray/DesktopProbe.h"
#include "support/DbusMenuProbe.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

// The notifier's mapped window that hangs 4 px below the top of the 1920 px screen, centred.
QString capsuleWindow()
{
    for (const QString &window : DesktopProbe::visibleWindows()) {
        const QVariantMap frame = DesktopProbe::geometry(window);
        const int x = frame.value(u"X"_qs).toInt();
        const int width = frame.value(u"WIDTH"_qs).toInt();
        if (frame.value(u"Y"_qs).toInt() == 4 && width > 100 && std::abs(2 * x + width - 1920) <= 2)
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
    QProcess watcher;
    watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    watcher.start(TestSupport::fixture(u"sni-watcher"_qs), {});
    QVERIFY(waitUntil([] {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(DbusMenuProbe::watcherService).value();
    }));
    NotificationServerFixture server;
    QVERIFY(server.start({u"--capabilities"_qs, u"actions,inline-reply"_qs}));

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess notifier;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUILLMOTE_HOME"_qs, home.path());
    notifier.setProcessEnvironment(environment);
    notifier.start(TestSupport::notifierBinary(), {});
    QVERIFY(notifier.waitForStarted());
    QByteArray log;
    const auto logHas = [&](const QByteArray &text) {
        log += notifier.readAllStandardError();
        return log.contains(text);
    };

    DbusMenuProbe::Item tray;
    QVERIFY(waitUntil(
        [&] {
            tray = DbusMenuProbe::firstItem();
            return !tray.menuPath.isEmpty();
        },
        15s));
    const QString socketPath = home.path() + u"/notifier.sock"_qs;
    QVERIFY(waitUntil([&] { return QFileInfo::exists(socketPath); }, 10s));
    QVERIFY(waitUntil([&] { return logHas("[notify] info: notifications: authorization granted"); }));
    // The tool's side is a real socket peer: what socat reads from the socket comes out on its stdout.
    QProcess tool;
    tool.start(u"socat"_qs, {u"-"_qs, u"UNIX-CONNECT:"_qs + socketPath});
    QVERIFY(tool.waitForStarted());
    tool.write(R"({"type":"notify","sender":"bob","title":"Bob","body":"hi there","msgId":"m1"})"
               "\n");

    DbusMenuProbe::MenuNode menu;
    QVERIFY(waitUntil([&] {
        menu = DbusMenuProbe::layout(tray.service, tray.menuPath);
        return menu.children.size() > 3 && menu.children[2].label() == u"最近消息 · 1 未读"_qs;
    }));
    const QString entry = DbusMenuProbe::hostText(menu.children[3].label());
    QVERIFY2(entry.startsWith(u"● Bob  ·  "_qs) && entry.endsWith(u"\nhi there"_qs), qPrintable(entry));

    QVERIFY2(waitUntil([&] { return !capsuleWindow().isEmpty(); }, 10s),
             qPrintable(DesktopProbe::visibleWindows().join(u' ')));
    QVERIFY2(waitUntil([&] { return logHas("[notch] info: notch: show m1 from @bob\n"); }), log.constData());
    // A tray host runs: nothing to warn about.
    QVERIFY(!log.contains("[menubar] warning:"));

    QVERIFY(waitUntil([&] { return server.calls().size() == 1; }));
    const QJsonObject call = server.calls().at(0).toObject();
    QCOMPARE(call.value(u"summary"_qs).toString(), u"Bob"_qs);
    QCOMPARE(call.value(u"body"_qs).toString(), u"hi there"_qs);
    server.reply(static_cast<uint>(call.value(u"id"_qs).toInt()), u"on it"_qs);

    QVERIFY(waitUntil([&] { return tool.canReadLine(); }));
    const QJsonObject reply = QJsonDocument::fromJson(tool.readLine().trimmed()).object();
    QCOMPARE(
        reply,
        (QJsonObject{
            {u"type"_qs, u"reply"_qs}, {u"sender"_qs, u"bob"_qs}, {u"text"_qs, u"on it"_qs}, {u"msgId"_qs, u"m1"_qs}}));
    QVERIFY(
        waitUntil([&] { return logHas(R"([reply] info: reply → CLI: @bob "<private>" msgId=m1 delivered=true)"); }));

    tool.closeWriteChannel();
    QVERIFY(tool.waitForFinished(10000));
    DesktopProbe::stop(&notifier);
    DesktopProbe::stop(&watcher);
}

QTEST_MAIN(E2eNotchTest)
#include "tst_e2e_notch.moc"
