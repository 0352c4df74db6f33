// The capsule among other windows, under real window managers (openbox, xfwm4), with and without a
// compositor (xcompmgr): it lists nowhere, lets the pointer through beside its visible shape, and takes
// the keyboard for the reply row only, handing it back to the window the user worked in.
#include "alerts/NotchCompactCapsule.h"
#include "alerts/NotchController.h"
#include "alerts/NotchOverlayView.h"
#include "alerts_notch/RealPanelCapsule.h"
#include "ipc/IPCContract.h"
#include "platform/NotchPanel.h"
#include "platform/QtScreens.h"
#include "support/DesktopProbe.h"
#include "support/ScopedReducedMotion.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

namespace {

// The window the user works in: it counts the clicks that reach it and takes typed text.
class WorkWindow final : public QLineEdit {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        QLineEdit::mousePressEvent(event);
    }
};

// One property of a window (or of the root window with an empty id), as xprop prints it.
QString xprop(const QString &window, const QString &property)
{
    QStringList arguments =
        window.isEmpty() ? QStringList{QStringLiteral("-root")} : QStringList{QStringLiteral("-id"), window};
    arguments.append(property);
    return DesktopProbe::run(QStringLiteral("xprop"), arguments).join(u' ');
}

// The window _NET_ACTIVE_WINDOW names, as a number.
WId activeWindow()
{
    const QString line = xprop({}, QStringLiteral("_NET_ACTIVE_WINDOW"));
    return line.section(u'#', 1).trimmed().section(u',', 0, 0).toULongLong(nullptr, 16);
}

void pointerTo(QPoint point)
{
    DesktopProbe::run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
}

// A process of the desktop, ended with the test.
struct DesktopProcess {
    QProcess process;
    ~DesktopProcess() { DesktopProbe::stop(&process); }
    bool start(const QString &program, const QStringList &arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        return process.waitForStarted();
    }
};

} // namespace

class NotchDesktopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aGoodCitizen_data();
    void aGoodCitizen();
};

void NotchDesktopTest::aGoodCitizen_data()
{
    QTest::addColumn<QString>("windowManager");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("compositor");
    QTest::newRow("openbox") << QStringLiteral("openbox") << QStringList{} << false;
    QTest::newRow("openbox, xcompmgr") << QStringLiteral("openbox") << QStringList{} << true;
    QTest::newRow("xfwm4") << QStringLiteral("xfwm4") << QStringList{QStringLiteral("--compositor=off")} << false;
}

void NotchDesktopTest::aGoodCitizen()
{
    QFETCH(QString, windowManager);
    QFETCH(QStringList, arguments);
    QFETCH(bool, compositor);
    // No motion: the capsule settles at once.
    ScopedReducedMotion motion(true);
    pointerTo({100, 900});
    // What the manager of the previous row left on the root window says nothing about this one.
    for (const QString &stale : {QStringLiteral("_NET_SUPPORTING_WM_CHECK"), QStringLiteral("_NET_WORKAREA")})
        DesktopProbe::run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"), stale});
    DesktopProcess manager;
    QVERIFY(manager.start(windowManager, arguments));
    QTRY_VERIFY_WITH_TIMEOUT(
        !xprop({}, QStringLiteral("_NET_SUPPORTING_WM_CHECK")).contains(QStringLiteral("not found")), 10000);
    // The manager announces itself before it has taken over the screen; its work area comes after.
    QTRY_VERIFY_WITH_TIMEOUT(!xprop({}, QStringLiteral("_NET_WORKAREA")).contains(QStringLiteral("not found")), 10000);
    DesktopProcess compositing;
    if (compositor) {
        QVERIFY(compositing.start(QStringLiteral("xcompmgr"), {}));
        QTRY_VERIFY(NotchPanel::compositorRuns());
    }

    // The user types in a window that reaches up under the capsule.
    WorkWindow work;
    work.setWindowFlags(Qt::FramelessWindowHint);
    work.setGeometry(0, 0, 1920, 600);
    work.show();
    // A window mapped while the manager is still taking over can stay unmanaged: it is mapped once more.
    if (!QTest::qWaitForWindowExposed(&work, 2000)) {
        work.hide();
        work.show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&work));
    work.activateWindow();
    QTRY_VERIFY(work.isActiveWindow() && activeWindow() == work.winId());
    // The desktop names the screen of the user's work and the one under the pointer.
    const std::optional<ScreenInfo> working = QtScreens().withActiveWindow();
    QVERIFY(working);
    QCOMPARE(working->frame, QRect(0, 0, 1920, 1080));
    QCOMPARE(QtScreens().underPointer(), working);

    const std::unique_ptr<NotchController> capsule = realPanelCapsule();
    NotchController &notch = *capsule;
    presentBobsMessage(notch);
    auto *panel = dynamic_cast<NotchPanel *>(notch.panel());
    QVERIFY(panel);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QCOMPARE(panel->isComposited(), compositor);
    auto *view = panel->findChild<NotchOverlayView *>();
    QVERIFY(view);
    const auto pill = [&] { return QRect(view->capsule()->mapToGlobal(QPoint()), view->capsule()->size()); };
    QTRY_VERIFY(DesktopProbe::geometry(QString::number(panel->winId())).value(QStringLiteral("WIDTH")).toInt() ==
                    view->width() &&
                pill().width() > 100 && view->capsule()->y() == 0 && view->capsuleOpacity() == 1);

    // Listed in no task list, pager or switcher; the keyboard stays where it was.
    const QString panelId = QString::number(panel->winId());
    const QString states = xprop(panelId, QStringLiteral("_NET_WM_STATE"));
    QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) &&
                 states.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")),
             qPrintable(states));
    const QString types = xprop(panelId, QStringLiteral("_NET_WM_WINDOW_TYPE"));
    QVERIFY2(types.startsWith(QStringLiteral("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NOTIFICATION")),
             qPrintable(types));
    QCOMPARE(activeWindow(), work.winId());
    // On every virtual desktop.
    QTRY_COMPARE(xprop(panelId, QStringLiteral("_NET_WM_DESKTOP")),
                 QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295"));

    // A click 10 px below the visible pill, inside the panel's margin, reaches the window below.
    const QRect shown = pill();
    const QPoint beside(shown.center().x(), shown.bottom() + 10);
    QVERIFY2(panel->geometry().contains(beside), qPrintable(QStringLiteral("panel %1,%2 %3×%4, pill %5,%6 %7×%8")
                                                                .arg(panel->x())
                                                                .arg(panel->y())
                                                                .arg(panel->width())
                                                                .arg(panel->height())
                                                                .arg(shown.x())
                                                                .arg(shown.y())
                                                                .arg(shown.width())
                                                                .arg(shown.height())));
    pointerTo(beside);
    DesktopProbe::run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    QTRY_COMPARE(work.presses, 1);
    QCOMPARE(notch.model().state(), NotchState::compact);
    QTRY_COMPARE(activeWindow(), work.winId());
    QTest::qWait(200);
    QVERIFY(QGuiApplication::primaryScreen()
                ->grabWindow(0, 0, 0, 1920, 200)
                .save(TestSupport::artifactsDir() + QStringLiteral("/notch-desktop-") +
                      QString::fromLatin1(QTest::currentDataTag()).replace(QStringLiteral(", "), QStringLiteral("-")) +
                      QStringLiteral(".png")));

    // One motion onto the visible pill opens the card.
    pointerTo(shown.center());
    QTRY_COMPARE(notch.model().state(), NotchState::expanded);

    // The reply row takes the keyboard; Escape closes it and gives the keyboard back.
    notch.model().onAction(NotchAction::Kind::beginReply);
    QTRY_COMPARE(activeWindow(), panel->winId());
    DesktopProbe::run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("ok")});
    QTRY_COMPARE(notch.model().replyText(), QStringLiteral("ok"));
    DesktopProbe::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    QTRY_VERIFY(!notch.model().replyVisible());
    QTRY_COMPARE(activeWindow(), work.winId());
    DesktopProbe::run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("ls")});
    QTRY_COMPARE(work.text(), QStringLiteral("ls"));
    // Qt wrote the window's type again when its focus flag changed: a notification still.
    QVERIFY(xprop(panelId, QStringLiteral("_NET_WM_WINDOW_TYPE")).startsWith(types));

    // Closing the capsule with the row open gives it back too.
    notch.model().onAction(NotchAction::Kind::beginReply);
    QTRY_COMPARE(activeWindow(), panel->winId());
    notch.model().onAction(NotchAction::Kind::dismiss);
    QTRY_COMPARE(activeWindow(), work.winId());
    QTRY_VERIFY(panel->isHidden());
}

QTEST_MAIN(NotchDesktopTest)
#include "tst_notch_desktop.moc"
