// A panel that starts after the notifier, and starts again: the tray item registers with each
// StatusNotifierWatcher that appears, with its menu and its tile, and no "no tray" warning is written.
#include "support/DbusMenuProbe.h"
#include "support/DesktopProbe.h"
#include "support/NotifierProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QTest>

using namespace DbusMenuProbe;

namespace {

const QString noHostWarning = QStringLiteral("no status notifier host or system tray runs");

} // namespace

class TrayLateHostTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void itemRegistersWithEachWatcherThatAppears();

private:
    void startWatcher();

    QProcess m_watcher;
    NotifierProcess m_notifier;
};

void TrayLateHostTest::cleanup()
{
    m_notifier.stop();
    DesktopProbe::stop(&m_watcher);
}

void TrayLateHostTest::startWatcher()
{
    m_watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_watcher.start(TestSupport::fixture(QStringLiteral("sni-watcher")), {});
    QTRY_VERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(watcherService).value());
}

void TrayLateHostTest::itemRegistersWithEachWatcherThatAppears()
{
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    QVERIFY(m_notifier.start());
    TestSupport::UnixClient tool;
    QVERIFY(QTest::qWaitFor([&] { return tool.connectTo(m_notifier.socketPath()); }, 10000));
    QVERIFY(tool.send(R"({"type":"notify","sender":"alice","title":"Alice","body":"before the panel"})"
                      "\n"));
    QTest::qWait(1000);

    for (int panelStart = 1; panelStart <= 2; ++panelStart) {
        startWatcher();
        QElapsedTimer sinceWatcher;
        sinceWatcher.start();
        const Item item = firstItemWithin(5000);
        QVERIFY2(!item.service.isEmpty(), qPrintable(m_notifier.log()));
        // Registered as the watcher appears, within a few seconds.
        QVERIFY(sinceWatcher.elapsed() < 3 * 1000);

        // The unread tile as pixels, not the generic symbol's name.
        QTRY_VERIFY(
            busProperty(item.service, item.path, itemInterface, QStringLiteral("IconName")).toString().isEmpty());
        MenuNode root;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                root = layout(item.service, item.menuPath);
                return root.children.size() > 3 && root.children[2].label() == QStringLiteral("最近消息 · 1 未读");
            }(),
            10000);
        QVERIFY(hostText(root.children[3].label()).endsWith(QStringLiteral("\nbefore the panel")));

        // The panel goes, and comes back.
        DesktopProbe::stop(&m_watcher);
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(watcherService).value());
    }

    // A host came within the first seconds: no warning, also after they have passed.
    QTest::qWait(qMax<qint64>(0, 6000 - sinceLaunch.elapsed()));
    QVERIFY2(!m_notifier.log().contains(noHostWarning), qPrintable(m_notifier.log()));
}

QTEST_MAIN(TrayLateHostTest)
#include "tst_tray_late_host.moc"
