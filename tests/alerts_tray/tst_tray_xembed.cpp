#include "support/DesktopProbe.h"
#include "support/NotifierProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

// The tray icon against a real XEmbed host: trayer docks it and a left click opens its menu.
class TrayXEmbedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void iconDocksAndClickOpensMenu();

private:
    QProcess m_trayer;
    NotifierProcess m_notifier;
};

void TrayXEmbedTest::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("trayer and xdotool are needed");
    m_trayer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_trayer.start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                    QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                    QStringLiteral("28"), QStringLiteral("--SetDockType"), QStringLiteral("false"),
                    QStringLiteral("--transparent"), QStringLiteral("false")});
    QVERIFY(m_trayer.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        !DesktopProbe::run(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--classname"), QStringLiteral("trayer")})
             .isEmpty(),
        10000);
    // No StatusNotifierWatcher runs on this test's bus, so the icon takes the XEmbed road.
    QVERIFY(m_notifier.start());
}

void TrayXEmbedTest::cleanupTestCase()
{
    m_notifier.stop();
    DesktopProbe::stop(&m_trayer);
}

void TrayXEmbedTest::iconDocksAndClickOpensMenu()
{
    QStringList windows;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&windows] {
            windows = DesktopProbe::visibleWindows();
            return !windows.isEmpty();
        }(),
        15000);
    const QString icon = windows.first();
    // Docked: the icon's window lives inside the tray, not on the root window.
    const QStringList tree =
        DesktopProbe::run(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), icon});
    QString parent;
    for (const QString &line : tree) {
        if (line.contains(QStringLiteral("Parent window id:")))
            parent = line;
    }
    QVERIFY2(!parent.isEmpty() && !parent.contains(QStringLiteral("(the root window)")), qPrintable(parent));
    const QVariantMap frame = DesktopProbe::geometry(icon);
    const int x = frame.value(QStringLiteral("X")).toInt() + frame.value(QStringLiteral("WIDTH")).toInt() / 2;
    const int y = frame.value(QStringLiteral("Y")).toInt() + frame.value(QStringLiteral("HEIGHT")).toInt() / 2;
    QVERIFY(frame.value(QStringLiteral("Y")).toInt() < 40);

    // A message turns the docked icon into the sender's tile with its badge.
    TestSupport::UnixClient tool;
    QVERIFY(QTest::qWaitFor([&] { return tool.connectTo(m_notifier.socketPath()); }));
    QVERIFY(tool.send(R"({"type":"notify","sender":"quill","title":"Quill","body":"docked and shown"})"
                      "\n"));
    QTest::qWait(500);
    const QPixmap panel = QGuiApplication::primaryScreen()->grabWindow(0).copy(
        QRect(frame.value(QStringLiteral("X")).toInt() - 120, 0, 140, 40));
    QVERIFY(panel.save(TestSupport::artifactsDir() + QStringLiteral("/tray-xembed-docked.png")));

    // The menu is the window the click maps: the capsule of the message above is visible too.
    const QStringList shownBeforeClick = DesktopProbe::visibleWindows();
    DesktopProbe::run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y),
                       QStringLiteral("click"), QStringLiteral("1")});
    QString menu;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QString &window : DesktopProbe::visibleWindows()) {
                if (!shownBeforeClick.contains(window))
                    menu = window;
            }
            return !menu.isEmpty();
        }(),
        10000);
    const QVariantMap menuFrame = DesktopProbe::geometry(menu);
    QVERIFY(menuFrame.value(QStringLiteral("HEIGHT")).toInt() > 150);

    // The panel with the docked icon and the open menu, as the screen shows them.
    QTest::qWait(300);
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    const QRect area(
        menuFrame.value(QStringLiteral("X")).toInt() - 40, 0, 1920 - menuFrame.value(QStringLiteral("X")).toInt() + 40,
        menuFrame.value(QStringLiteral("Y")).toInt() + menuFrame.value(QStringLiteral("HEIGHT")).toInt() + 20);
    QVERIFY(screen.copy(area).save(TestSupport::artifactsDir() + QStringLiteral("/tray-xembed-open-menu.png")));
}

QTEST_MAIN(TrayXEmbedTest)
#include "tst_tray_xembed.moc"
