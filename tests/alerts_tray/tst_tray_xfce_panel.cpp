// The tray on a real panel that starts after the notifier, and again: xfce4-panel's status tray lists the
// item each time, with the unread tile. Skipped where xfce4-panel is not installed.
#include "support/DbusMenuProbe.h"
#include "support/DesktopProbe.h"
#include "support/NotifierProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

using namespace DbusMenuProbe;

class TrayXfcePanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void panelStartedLaterListsTheItem();

private:
    void startPanel();

    QString m_xfconfd;
    QProcess m_settings;
    QProcess m_panel;
    NotifierProcess m_notifier;
};

void TrayXfcePanelTest::initTestCase()
{
    m_xfconfd = QStandardPaths::findExecutable(
        QStringLiteral("xfconfd"),
        {QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/xfconf"), QStringLiteral("/usr/lib/xfce4/xfconf")});
    if (QStandardPaths::findExecutable(QStringLiteral("xfce4-panel")).isEmpty() || m_xfconfd.isEmpty())
        QSKIP("xfce4-panel (with xfconfd) is needed");
    // The panel keeps its layout in xfconf, which a session would have started.
    m_settings.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_settings.start(m_xfconfd, {});
    QVERIFY(m_settings.waitForStarted());
}

void TrayXfcePanelTest::cleanupTestCase()
{
    m_notifier.stop();
    DesktopProbe::stop(&m_panel);
    DesktopProbe::stop(&m_settings);
}

void TrayXfcePanelTest::startPanel()
{
    // Its output is GTK's chatter about the missing session manager and accessibility bus.
    m_panel.setStandardOutputFile(QProcess::nullDevice());
    m_panel.setStandardErrorFile(QProcess::nullDevice());
    m_panel.start(QStringLiteral("xfce4-panel"), {QStringLiteral("--disable-wm-check")});
    QVERIFY(m_panel.waitForStarted());
}

void TrayXfcePanelTest::panelStartedLaterListsTheItem()
{
    QVERIFY(m_notifier.start());
    TestSupport::UnixClient tool;
    QVERIFY(QTest::qWaitFor([&] { return tool.connectTo(m_notifier.socketPath()); }, 10000));
    QVERIFY(tool.send(R"({"type":"notify","sender":"alice","title":"Alice","body":"before the panel"})"
                      "\n"));

    for (int panelStart = 1; panelStart <= 2; ++panelStart) {
        startPanel();
        const Item item = firstItemWithin(20000);
        QVERIFY2(!item.service.isEmpty(), qPrintable(m_notifier.log()));
        // The unread tile goes as pixels.
        QTRY_VERIFY(
            busProperty(item.service, item.path, itemInterface, QStringLiteral("IconName")).toString().isEmpty());
        QTest::qWait(1000);
        const QPixmap panel = QGuiApplication::primaryScreen()->grabWindow(0).copy(QRect(0, 0, 1920, 60));
        QVERIFY(
            panel.save(TestSupport::artifactsDir() + QStringLiteral("/tray-xfce-panel-start-%1.png").arg(panelStart)));
        DesktopProbe::stop(&m_panel);
        QTRY_VERIFY_WITH_TIMEOUT(
            !QDBusConnection::sessionBus().interface()->isServiceRegistered(watcherService).value(), 10000);
    }
    QVERIFY2(!m_notifier.log().contains(QStringLiteral("no status notifier host or system tray runs")),
             qPrintable(m_notifier.log()));
}

QTEST_MAIN(TrayXfcePanelTest)
#include "tst_tray_xfce_panel.moc"
