// The built notifier on an X display, launched with the switches that open the conversation window and
// the preview window, reading the tool stand-in's supervision server: both windows show, the
// conversation window with the server's conversations.
#include "state/StandInWeb.h"
#include "support/TestSupport.h"
#include "ui/Palette.h"
#include "windows/SharedUI.h"

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

QStringList run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The notifier's mapped window with this title, or empty.
QString windowNamed(const QString &title)
{
    for (const QString &window :
         run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--classname"_s, u"quillmote-notifier"_s})) {
        if (run(u"xdotool"_s, {u"getwindowname"_s, window}) == QStringList{title})
            return window;
    }
    return {};
}

QRect frameOf(const QString &window)
{
    QVariantMap values;
    for (const QString &line : run(u"xdotool"_s, {u"getwindowgeometry"_s, u"--shell"_s, window}))
        values.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
    return {values.value(u"X"_s).toInt(), values.value(u"Y"_s).toInt(), values.value(u"WIDTH"_s).toInt(),
            values.value(u"HEIGHT"_s).toInt()};
}

// Brings the window to the front (there is no window manager) and takes its picture from the screen.
QImage screenshot(const QString &window)
{
    run(u"xdotool"_s, {u"windowraise"_s, window});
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
    web.serveState(stateDocument({contact(u"alice"_s), contact(u"carol"_s)},
                                 {message(u"a1"_s, u"alice"_s, u"2025-03-01T09:00:00Z"_s, u"早上好，周报发你了"_s),
                                  message(u"b1"_s, u"bob"_s, u"2025-03-01T10:00:00Z"_s, u"我的 Agent 整理好了"_s)}));
    QVERIFY(web.start());

    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess notifier;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUILLMOTE_HOME"_s, home.path());
    environment.insert(u"QUILLMOTE_BIN"_s, TestSupport::fixture(u"quillmote"_s));
    environment.insert(u"QUILLMOTE_OPEN_WINDOW"_s, u"1"_s);
    environment.insert(u"QUILLMOTE_PREVIEW"_s, u"1"_s);
    notifier.setProcessEnvironment(environment);
    notifier.start(TestSupport::notifierBinary(), {});
    QVERIFY(notifier.waitForStarted());
    QByteArray log;
    const auto logHas = [&](const QByteArray &text) {
        log += notifier.readAllStandardError();
        return log.contains(text);
    };

    QVERIFY(waitUntil([&] { return logHas("[mainwindow] info: open: window foregrounded\n"); }, 15s));
    QVERIFY(waitUntil([&] { return logHas("[native-preview] info: native-preview: window opened with sample data"); }));
    QVERIFY(waitUntil([&] { return logHas("[stateclient] info: connected: 2 msgs, 2 contacts"); }, 10s));
    QVERIFY(logHas("daemon: state server already responding — not spawning"));
    QVERIFY(waitUntil([&] { return web.count(u"GET /events"_s) >= 1; }));

    QString mainWindow;
    QString previewWindow;
    QVERIFY(waitUntil([&] {
        mainWindow = windowNamed(u"Quillmote"_s);
        previewWindow = windowNamed(u"Quillmote — Native Preview"_s);
        return !mainWindow.isEmpty() && !previewWindow.isEmpty();
    }));
    QCOMPARE(frameOf(mainWindow).size(), QSize(980, 640));
    QCOMPARE(frameOf(previewWindow).size(), QSize(1000, 660));

    // The conversation window lists the server's peers, each with its tile.
    const QStringList handles{u"alice"_s, u"bob"_s, u"carol"_s};
    QImage main;
    QVERIFY(waitUntil(
        [&] {
            main = screenshot(mainWindow);
            return std::ranges::all_of(handles, [&](const QString &handle) { return showsTileOf(main, handle, 36); });
        },
        10s));
    QVERIFY(main.save(TestSupport::artifactsDir() + u"/main-window-e2e.png"_s));

    const QImage preview = screenshot(previewWindow);
    for (const QString &handle : {u"kestle"_s, u"team-aurora"_s, u"svc-power"_s})
        QVERIFY2(showsTileOf(preview, handle, 36), qPrintable(handle));
    QVERIFY(preview.save(TestSupport::artifactsDir() + u"/preview-window-e2e.png"_s));

    notifier.terminate();
    QVERIFY(notifier.waitForFinished(10000));
    // The server answered from the start: the notifier started no second one.
    QCOMPARE(web.invocations().size(), 1);
}

QTEST_MAIN(MainWindowEndToEndTest)
#include "tst_main_window_e2e.moc"
