// The built notifier on an X display, launched with the switches that open the conversation window and
// the preview window, reading the tool stand-in's supervision server: both windows show, the
// conversation window with the server's conversations.
#include "state/StandInWeb.h"
#include "support/DesktopProbe.h"
#include "support/NotifierProcess.h"
#include "support/TestSupport.h"
#include "ui/Palette.h"
#include "windows/SharedUI.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTest>

namespace {

// The notifier's mapped window with this title, or empty.
QString windowNamed(const QString &title)
{
    for (const QString &window : DesktopProbe::visibleWindows()) {
        if (DesktopProbe::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}) ==
            QStringList{title})
            return window;
    }
    return {};
}

QRect frameOf(const QString &window)
{
    const QVariantMap values = DesktopProbe::geometry(window);
    return {values.value(QStringLiteral("X")).toInt(), values.value(QStringLiteral("Y")).toInt(),
            values.value(QStringLiteral("WIDTH")).toInt(), values.value(QStringLiteral("HEIGHT")).toInt()};
}

// Brings the window to the front (there is no window manager) and takes its picture from the screen.
QImage screenshot(const QString &window)
{
    DesktopProbe::run(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), window});
    QTest::qWait(300); // the raise and the repaint reach the server
    const QRect frame = frameOf(window);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether the picture holds a tile of the handle's colour: at least a filled square of `side` pixels.
bool showsTileOf(const QImage &image, const QString &handle, int side)
{
    const QRgb tile = Palette::systemColor(AgentAvatar::tint(handle), QApplication::palette()).rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += (line[x] & 0xffffff) == (tile & 0xffffff);
    }
    return count >= side * side / 2;
}

} // namespace

class MainWindowEndToEndTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowsShowTheServersConversationsAndTheSample();
};

void MainWindowEndToEndTest::windowsShowTheServersConversationsAndTheSample()
{
    StandInWeb web;
    web.serveState(
        stateDocument({contact(QStringLiteral("alice")), contact(QStringLiteral("carol"))},
                      {message(QStringLiteral("a1"), QStringLiteral("alice"), QStringLiteral("2025-03-01T09:00:00Z"),
                               QStringLiteral("早上好，周报发你了")),
                       message(QStringLiteral("b1"), QStringLiteral("bob"), QStringLiteral("2025-03-01T10:00:00Z"),
                               QStringLiteral("我的 Agent 整理好了"))}));
    QVERIFY(web.start());

    NotifierProcess notifier;
    notifier.environment().insert(QStringLiteral("QUILLMOTE_BIN"), TestSupport::fixture(QStringLiteral("quillmote")));
    notifier.environment().insert(QStringLiteral("QUILLMOTE_OPEN_WINDOW"), QStringLiteral("1"));
    notifier.environment().insert(QStringLiteral("QUILLMOTE_PREVIEW"), QStringLiteral("1"));
    QVERIFY(notifier.start());

    QTRY_VERIFY_WITH_TIMEOUT(notifier.log().contains(QStringLiteral("[mainwindow] info: open: window foregrounded\n")),
                             15000);
    QTRY_VERIFY(notifier.log().contains(
        QStringLiteral("[native-preview] info: native-preview: window opened with sample data")));
    QTRY_VERIFY_WITH_TIMEOUT(
        notifier.log().contains(QStringLiteral("[stateclient] info: connected: 2 msgs, 2 contacts")), 10000);
    QVERIFY(notifier.log().contains(QStringLiteral("daemon: state server already responding — not spawning")));
    QTRY_VERIFY(web.count(QStringLiteral("GET /events")) >= 1);
    // The local server is read over a plain socket: Qt's network module (proxies, Kerberos) is not loaded.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(notifier.pid()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY(!maps.readAll().contains("libQt6Network"));

    QString mainWindow;
    QString previewWindow;
    QTRY_VERIFY([&] {
        mainWindow = windowNamed(QStringLiteral("Quillmote"));
        previewWindow = windowNamed(QStringLiteral("Quillmote — Native Preview"));
        return !mainWindow.isEmpty() && !previewWindow.isEmpty();
    }());
    QCOMPARE(frameOf(mainWindow).size(), QSize(980, 640));
    QCOMPARE(frameOf(previewWindow).size(), QSize(1000, 660));

    // The conversation window lists the server's peers, each with its tile.
    const QStringList handles{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")};
    QImage main;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            main = screenshot(mainWindow);
            return std::ranges::all_of(handles, [&](const QString &handle) { return showsTileOf(main, handle, 36); });
        }(),
        10000);
    QVERIFY(main.save(TestSupport::artifactsDir() + QStringLiteral("/main-window-e2e.png")));

    const QImage preview = screenshot(previewWindow);
    for (const QString &handle : {QStringLiteral("kestle"), QStringLiteral("team-aurora"), QStringLiteral("svc-power")})
        QVERIFY2(showsTileOf(preview, handle, 36), qPrintable(handle));
    QVERIFY(preview.save(TestSupport::artifactsDir() + QStringLiteral("/preview-window-e2e.png")));

    QVERIFY(notifier.stop().ended);
    // The server answered from the start: the notifier started no second one.
    QCOMPARE(web.invocations().size(), 1);
}

QTEST_MAIN(MainWindowEndToEndTest)
#include "tst_main_window_e2e.moc"
