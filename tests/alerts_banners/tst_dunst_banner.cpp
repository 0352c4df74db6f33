/*
 * Starts dunst, presents one frame through NotificationController and the desktop's notification
 * service, and uses the dunstctl tool to look at and act on the banner from dunst's side. The
 * authorization must be logged before the frame is presented, and the banner displayed before its
 * action is triggered. The action has to come back through onOpen with the frame's sender.
 */
#include "alerts/NotificationController.h"
#include "platform/DesktopPlatform.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

QString runDunstctl(const QStringList &arguments)
{
    QProcess dunstctl;
    dunstctl.start(QStringLiteral("dunstctl"), arguments);
    // Empty also when the tool cannot be started; the polled count below then differs from "1" and
    // is simply asked for again.
    if (!dunstctl.waitForFinished(5000))
        return {};
    return QString::fromUtf8(dunstctl.readAllStandardOutput()).trimmed();
}

} // namespace

// Once against a real server: dunst on the test's display and bus.
class DunstBannerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bannerIsShownAndItsDefaultActionOpens();
};

void DunstBannerTest::bannerIsShownAndItsDefaultActionOpens()
{
    QProcess dunst;
    dunst.setProcessChannelMode(QProcess::ForwardedChannels);
    dunst.start(QStringLiteral("dunst"), {});
    QVERIFY(dunst.waitForStarted());
    // A started process does not own its bus name yet, so the controller waits for the
    // registration.
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.Notifications")));

    NotificationController controller(DesktopPlatform::notificationService());
    QStringList lines;
    QStringList opens;
    // Set before bootstrap so that its log line is caught.
    controller.onLog = [&](const QString &line) { lines.append(line); };
    controller.onOpen = [&](const QString &sender) { opens.append(sender); };
    controller.bootstrap();
    QTRY_VERIFY(!lines.isEmpty());
    QCOMPARE(lines, QStringList{QStringLiteral("notifications: authorization granted")});

    NotifyFrame frame;
    frame.type = QStringLiteral("notify");
    frame.sender = QStringLiteral("alice");
    frame.title = QStringLiteral("Alice");
    // The screenshot shows how these markup characters come out; the checks look only at the count
    // and the sender.
    frame.body = QStringLiteral("<b>not bold</b> & fine");
    controller.present(frame);
    QTRY_COMPARE_WITH_TIMEOUT(runDunstctl({QStringLiteral("count"), QStringLiteral("displayed")}), QStringLiteral("1"),
                              10000);
    QGuiApplication::primaryScreen()->grabWindow(0).save(TestSupport::artifactsDir() +
                                                         QStringLiteral("/dunst-banner.png"));

    // The 0 is the banner's position counted from the top, not the number of an action.
    runDunstctl({QStringLiteral("action"), QStringLiteral("0")});
    QTRY_VERIFY_WITH_TIMEOUT(!opens.isEmpty(), 10000);
    QCOMPARE(opens, QStringList{QStringLiteral("alice")});
    // Still the authorization line alone: neither presenting nor opening logged anything.
    QCOMPARE(lines.size(), 1);

    dunst.terminate();
    dunst.waitForFinished(5000);
}

QTEST_MAIN(DunstBannerTest)
#include "tst_dunst_banner.moc"
