// The capsule in its real panel on an X display without a compositor, driven by the pointer.
#include "alerts/NotchController.h"
#include "alerts/NotchExpandedCard.h"
#include "alerts/NotchOverlayView.h"
#include "alerts_notch/RealPanelCapsule.h"
#include "ipc/IPCContract.h"
#include "platform/NotchPanel.h"
#include "support/DesktopProbe.h"
#include "support/ScopedReducedMotion.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

using namespace std::chrono_literals;

namespace {

// The panel's frame as the X server has it.
QRect serverFrame(const QWidget &window)
{
    const QVariantMap frame = DesktopProbe::geometry(QString::number(window.winId()));
    return QRect(frame.value(QStringLiteral("X")).toInt(), frame.value(QStringLiteral("Y")).toInt(),
                 frame.value(QStringLiteral("WIDTH")).toInt(), frame.value(QStringLiteral("HEIGHT")).toInt());
}

void movePointer(QPoint to)
{
    DesktopProbe::run(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
}

QImage grab(const QRect &frame)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .toImage();
}

} // namespace

class NotchPanelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageAtTopCentreExpandsUnderThePointer();
};

void NotchPanelTest::messageAtTopCentreExpandsUnderThePointer()
{
    // No motion: each state settles at once, ready for its screenshot.
    ScopedReducedMotion motion(true);
    movePointer({100, 900});
    // A white backdrop shows where the panel lets the desktop through.
    QWidget backdrop;
    backdrop.setWindowFlags(Qt::FramelessWindowHint);
    backdrop.setAutoFillBackground(true);
    backdrop.setPalette(QPalette(Qt::white));
    backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));

    const std::unique_ptr<NotchController> capsule = realPanelCapsule();
    NotchController &notch = *capsule;
    presentBobsMessage(notch);

    auto *panel = dynamic_cast<NotchPanel *>(notch.panel());
    QVERIFY(panel);
    auto *view = panel->findChild<NotchOverlayView *>();
    QVERIFY(view);
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(!panel->isComposited());
    QVERIFY(!panel->isActiveWindow());
    QVERIFY(panel->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));

    // Measured, the compact pill hangs 4 px below the top of the screen, centred.
    const auto settledAs = [&](int width) {
        return view->contentSize().width() == width && serverFrame(*panel).size() == view->contentSize().toSize();
    };
    const int compactWidth = static_cast<int>(view->contentSize().width());
    QVERIFY(compactWidth > 2 * NotchOverlayView::margin);
    QTRY_VERIFY2(settledAs(compactWidth),
                 qPrintable(DesktopProbe::run(QStringLiteral("xdotool"),
                                              {QStringLiteral("getwindowgeometry"), QString::number(panel->winId())})
                                .join(u' ')));
    QRect compact = serverFrame(*panel);
    QCOMPARE(compact.top(), 4);
    QVERIFY(std::abs(compact.center().x() + 0.5 - 960) <= 1);
    QVERIFY(!panel->mask().isEmpty());
    QVERIFY(panel->mask().boundingRect().width() < compact.width());
    QTest::qWait(300);
    const QImage pill = grab(compact);
    QVERIFY(pill.save(TestSupport::artifactsDir() + QStringLiteral("/notch-panel-compact.png")));
    // The pill is black; the margin around it is cut away down to the backdrop.
    QCOMPARE(pill.pixelColor(pill.width() / 2, 10), QColor(Qt::black));
    QCOMPARE(pill.pixelColor(4, pill.height() - 4), QColor(Qt::white));

    movePointer(compact.topLeft() + QPoint(compact.width() / 2, 20));
    QTRY_COMPARE(notch.model().state(), NotchState::expanded);
    const int cardWidth = NotchExpandedCard::cardWidth + 2 * NotchOverlayView::margin;
    QTRY_VERIFY(settledAs(cardWidth));
    const QRect card = serverFrame(*panel);
    QCOMPARE(card.top(), 4);
    QVERIFY(std::abs(card.center().x() + 0.5 - 960) <= 1);
    QTest::qWait(300);
    QVERIFY(grab(card).save(TestSupport::artifactsDir() + QStringLiteral("/notch-panel-card.png")));

    // The reply row takes the keyboard, and gives it back when it closes.
    notch.model().onAction(NotchAction::Kind::beginReply);
    QTRY_VERIFY(panel->isActiveWindow());
    DesktopProbe::run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("ok")});
    QTRY_COMPARE(notch.model().replyText(), QStringLiteral("ok"));
    notch.model().onAction(NotchAction::Kind::cancelReply);
    QVERIFY(panel->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));

    movePointer({100, 900});
    QTRY_COMPARE(notch.model().state(), NotchState::compact);
    QTRY_VERIFY(settledAs(compactWidth));
}

QTEST_MAIN(NotchPanelTest)
#include "tst_notch_panel.moc"
