/*
 * Starts a real xfce4-notifyd on the session bus, presents one message through
 * NotificationController and reads the banner's buttons back over AT-SPI. Each stage depends on
 * the one before: the accessibility launcher must own its bus name before the daemon starts, and
 * the daemon must own the notification name before the controller is built. Where the daemon or
 * the AT-SPI tools are absent, the test is skipped instead of failing.
 */
#include "alerts/NotificationController.h"
#include "platform/DesktopPlatform.h"
#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

namespace {

const QString atspiLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
// Debian's own interpreter, the one python3-pyatspi installs into.
const QString debianPython = QStringLiteral("/usr/bin/python3");

// The daemon is not on PATH: Debian puts it under the multiarch library folder.
QString xfceNotifyd()
{
    // The first folder holding an executable daemon wins; with none, the empty result makes
    // initTestCase skip.
    for (const QString &lib : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString candidate = QStringLiteral("/usr/lib/%1/xfce4/notifyd/xfce4-notifyd").arg(lib);
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return {};
}

bool isOnTheBus(const QString &name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name);
}

// A peer that is asked to end, also when a check fails: killed, the AT-SPI launcher leaves its bus behind.
class Peer {
public:
    Peer() { m_process.setProcessChannelMode(QProcess::ForwardedChannels); }
    ~Peer()
    {
        // The wait is capped at five seconds; a process still running then is killed by QProcess's
        // own destructor.
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    bool start(const QString &program, const QStringList &arguments = {})
    {
        m_process.start(program, arguments);
        // True means only that the process runs, not that it owns its bus name, so callers poll
        // isOnTheBus afterwards.
        return m_process.waitForStarted();
    }

private:
    QProcess m_process;
};

// The names of the push buttons that assistive technology sees in the server's windows.
QStringList buttonsOf(const QString &application)
{
    QProcess walker;
    walker.start(debianPython,
                 {TestSupport::sourceDir() + QStringLiteral("/tests/windows/atspi_walk.py"), application});
    // A timeout or a failed walk looks the same as a banner without buttons, so the caller can
    // simply poll again.
    if (!walker.waitForFinished(30000) || walker.exitCode() != 0)
        return {};
    QStringList buttons;
    for (const QString &line : QString::fromUtf8(walker.readAllStandardOutput()).split(u'\n')) {
        const QStringList fields = line.split(u'\t');
        // The role is the second tab-separated field and the name the third. The size check also
        // drops the empty row after the last newline.
        if (fields.size() >= 3 && fields.at(1) == QLatin1String("push button"))
            buttons << fields.at(2);
    }
    return buttons;
}

} // namespace

// Once against xfce4-notifyd, which draws every labelled action as a button.
class XfceBannerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void bannerShowsReplyAndOpenOnce();

private:
    QString m_daemon;
};

void XfceBannerTest::initTestCase()
{
    m_daemon = xfceNotifyd();
    // A skip here also skips the test functions, so they can rely on m_daemon being set.
    if (m_daemon.isEmpty())
        QSKIP("xfce4-notifyd is not installed (Debian package xfce4-notifyd): no test against it");
    if (!QFileInfo(atspiLauncher).isExecutable() || !QFileInfo(debianPython).isExecutable())
        QSKIP("AT-SPI is not installed (Debian packages at-spi2-core, python3-pyatspi): the banner's buttons "
              "cannot be read");
}

void XfceBannerTest::bannerShowsReplyAndOpenOnce()
{
    // Assistive technology's own bus, before the server looks for it.
    Peer atspi;
    QVERIFY(atspi.start(atspiLauncher, {QStringLiteral("--launch-immediately")}));
    QTRY_VERIFY_WITH_TIMEOUT(isOnTheBus(QStringLiteral("org.a11y.Bus")), 20000);

    // Declared after atspi and so destroyed first: the daemon ends while the accessibility
    // launcher is still up.
    Peer daemon;
    QVERIFY(daemon.start(m_daemon));
    QTRY_VERIFY_WITH_TIMEOUT(isOnTheBus(QStringLiteral("org.freedesktop.Notifications")), 20000);

    NotificationController controller(DesktopPlatform::notificationService());
    QStringList lines;
    controller.onLog = [&](const QString &line) { lines.append(line); };
    controller.bootstrap();
    QTRY_VERIFY(!lines.isEmpty());
    // The whole list is compared, so an extra log line fails as well.
    QCOMPARE(lines, QStringList{QStringLiteral("notifications: authorization granted")});
    QVERIFY(controller.serverCapabilities().contains(QStringLiteral("actions")));

    NotifyFrame frame;
    frame.type = QStringLiteral("notify");
    frame.sender = QStringLiteral("alice");
    frame.title = QStringLiteral("Alice");
    frame.body = QStringLiteral("hi");
    controller.present(frame);

    QStringList buttons;
    // Each retry walks the windows again, and buttons keeps the latest result.
    QTRY_VERIFY_WITH_TIMEOUT(!(buttons = buttonsOf(QStringLiteral("xfce4-notifyd"))).isEmpty(), 30000);
    // Saved before the comparison, so a mismatch still leaves a picture to look at.
    QGuiApplication::primaryScreen()->grabWindow(0).save(TestSupport::artifactsDir() +
                                                         QStringLiteral("/xfce-banner.png"));
    // Order and count matter: a repeated button would give three entries and fail.
    QCOMPARE(buttons, (QStringList{QStringLiteral("回复"), QStringLiteral("打开")}));
}

QTEST_MAIN(XfceBannerTest)
#include "tst_xfce_banner.moc"
