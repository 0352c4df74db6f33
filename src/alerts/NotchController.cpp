/*
 * Decides when a message gets the screen and for how long. A message from present() goes straight
 * to showItem() or waits in m_queue; dismissNow() hides the current one and, after a short gap,
 * advanceQueue() shows the next or hides the panel. What is shown lives in m_model, which reports
 * hover, actions and content size back through its callbacks. The panel's frame follows in two
 * steps: first an estimate for the new message, then the size its content reports.
 */
#include "alerts/NotchController.h"

#include "alerts/NotchOverlayView.h"
#include "app/SettingsStore.h"
#include "ipc/IPCContract.h"
#include "platform/Clipboard.h"
#include "platform/EventSound.h"
#include "platform/FloatingPanel.h"

#include <QPointer>

#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr Scheduler::Duration advanceDelay = 320ms;
constexpr Scheduler::Duration soundInterval = 800ms;

// Debug mode is on for exactly "1", compared as a whole string.
bool notchDebugRequested()
{
    return qEnvironmentVariableIsSet("QUILLMOTE_NOTCH_DEBUG") && qEnvironmentVariable("QUILLMOTE_NOTCH_DEBUG") == u"1";
}

} // namespace

QString NotchController::logId(const NotchItem &item)
{
    return item.msgId.value_or(QStringLiteral("<no-id>"));
}

NotchController::NotchController(Platform platform, QObject *parent)
    : QObject(parent)
    , m_screens(std::move(platform.screens))
    , m_sound(std::move(platform.sound))
    , m_clipboard(std::move(platform.clipboard))
    , m_makePanel(std::move(platform.makePanel))
    , m_debugForceExpanded(notchDebugRequested())
{
    const QPointer<NotchController> self(this);
    m_model.onAction = [self](const NotchAction &action) {
        if (self)
            self->handle(action);
    };
    m_model.onHoverChange = [self](bool inside) {
        if (self)
            self->hoverChanged(inside);
    };
    m_model.onContentSize = [self](const QSizeF &size) {
        if (self)
            self->contentSizeChanged(size);
    };
}

NotchController::~NotchController()
{
    // The views go first, while the model they watch still exists.
    m_panel.reset();
}

void NotchController::present(const NotifyFrame &frame, int unread, bool pulse)
{
    // Being hidden is not enough: in the gap after a dismissal older messages may still wait, and
    // a new one must line up behind them. The debug mode skips the queue, so a new message
    // replaces the one on screen.
    const bool showsNow = (m_model.state() == NotchState::hidden && m_queue.isEmpty()) || m_debugForceExpanded;
    // A message that only joins the queue needs a screen to exist; which one is asked when it is shown.
    const std::optional<ScreenInfo> screen = showsNow ? targetScreen() : std::nullopt;
    // With no screen the message is dropped here, before the sound, so nothing is heard that could
    // not be seen.
    if (showsNow ? !screen : m_screens->screens().isEmpty())
        return;
    playArrivalSound();
    // In UTC: only its distance from now is shown, and a local time would look the zone up for every message.
    const NotchItem item = NotchItem::fromFrame(frame, QDateTime::currentDateTimeUtc());
    if (showsNow) {
        showItem(item, unread, pulse, *screen);
        return;
    }
    m_queue.append(Pending{item, unread, pulse});
    m_model.setQueued(waitingCount());
    log(QStringLiteral("notch: queued (%1 waiting) ").arg(waitingCount()) + logId(item) + QStringLiteral(" from @") +
        item.sender);
}

void NotchController::playArrivalSound()
{
    if (!SettingsStore::flag(SettingsStore::Key::sound, true))
        return;
    const Scheduler::Duration now = Scheduler::main().now();
    // Measured from the last sound played, not from the last message: with arrivals at 0, 500 and
    // 1000 ms the second is silent and the third sounds. A distance of exactly 800 ms is still
    // silent.
    if (m_lastSoundAt && now - *m_lastSoundAt <= soundInterval)
        return;
    m_lastSoundAt.emplace(now.count());
    m_sound->play();
}

std::optional<ScreenInfo> NotchController::targetScreen() const
{
    const QList<ScreenInfo> screens = m_screens->screens();
    // With one screen or none the answer cannot differ: the desktop is not asked where the user works,
    // which on X11 waits for the server twice.
    if (screens.size() <= 1)
        return screens.isEmpty() ? std::nullopt : std::optional(screens.first());
    for (const ScreenInfo &screen : screens) {
        if (screen.topInset > 0)
            return screen;
    }
    // The main screen: where the user works now.
    for (const auto &candidate : {&Screens::withActiveWindow, &Screens::underPointer, &Screens::primary}) {
        if (std::optional<ScreenInfo> screen = (m_screens.get()->*candidate)())
            return screen;
    }
    if (!screens.isEmpty())
        return screens.first();
    return std::nullopt;
}

void NotchController::configureGeometry(const ScreenInfo &screen)
{
    const double top = screen.topInset;
    m_model.setHasNotch(top > 0);
    m_model.setNotchHeight(top > 0 ? top : 30);
    if (screen.auxiliaryTopLeft && screen.auxiliaryTopRight) {
        const double between =
            screen.frame.width() - screen.auxiliaryTopLeft->width() - screen.auxiliaryTopRight->width();
        // What the areas beside the notch leave of the screen: 1512 wide with 656 on each side
        // gives 200. The floor of 120 also covers side areas that leave little or nothing.
        m_model.setNotchWidth(std::max(between, 120.0));
    } else {
        m_model.setNotchWidth(196);
    }
    // Through QRectF, because QRect's own centre is a whole number: a screen 1920 wide from 0
    // gives 960 here and 959 there.
    m_screenMidX = QRectF(screen.frame).center().x();
    // Qt's y grows downwards: the wings hang from the screen's top edge, the pill 4 px below the panels.
    m_screenTopY = top > 0 ? screen.frame.top() : screen.available.top() + 4;
}

QSizeF NotchController::estimatedCompactSize(bool pulse) const
{
    // Reads the notch values, so configureGeometry() must have run for this screen. With a notch
    // 196 wide a pulse gets 60 + 196 + 116 = 372, any other message 502.
    if (m_model.hasNotch())
        return {(pulse ? 60 : 190) + m_model.notchWidth() + 116, m_model.notchHeight() + 36};
    return {pulse ? 150.0 : 340.0, 68};
}

// The size is rounded up so that no fraction of the content is cut off. With the middle at 960, a
// content 340.4 wide starts at 789.8, which becomes 790, and gets 341 pixels.
QRect NotchController::placement(const QSizeF &size) const
{
    // std::round takes halves away from zero.
    return QRect(static_cast<int>(std::round(m_screenMidX - size.width() / 2)),
                 static_cast<int>(std::round(m_screenTopY)), static_cast<int>(std::ceil(size.width())),
                 static_cast<int>(std::ceil(size.height())));
}

void NotchController::presizePanel(bool pulse)
{
    // Forgetting the last size makes the next report count as new. Otherwise contentSizeChanged()
    // would take a message as large as the one before for a repeat, and the panel would keep the
    // estimate.
    m_lastContentSize = QSizeF(0, 0);
    const QSizeF size = estimatedCompactSize(pulse);
    if (m_panel)
        m_panel->setGeometry(placement(size));
    // The estimate holds only until the content's own size arrives, also when that size has not changed.
    if (m_view)
        m_view->remeasure();
}

void NotchController::ensurePanel()
{
    if (!m_panel) {
        m_view = new NotchOverlayView(&m_model);
        m_panel = m_makePanel(m_view, m_view);
        connect(&m_model, &NotchViewModel::replyVisibleChanged, this, [this] {
            // The panel takes the keyboard only while the reply row is open.
            if (m_panel && !m_model.replyVisible())
                m_panel->setKeyboardFocus(false);
        });
    }
    // On the first show, or after the panel was hidden, no content size is known: start from a
    // tiny frame, which presizePanel() replaces right after.
    if (m_lastContentSize.isNull() && m_panel)
        m_panel->setGeometry(placement(QSizeF(2, 2)));
}

void NotchController::contentSizeChanged(const QSizeF &size)
{
    if (size == m_lastContentSize)
        return;
    m_lastContentSize = size;
    if (m_panel && size.width() > 1 && size.height() > 1)
        m_panel->setGeometry(placement(size));
}

void NotchController::showItem(const NotchItem &item, int unread, bool pulse, const ScreenInfo &screen)
{
    configureGeometry(screen);
    ++m_shows;
    m_model.setItem(item);
    m_model.setUnread(unread);
    m_model.setIsPulse(pulse);
    m_model.setFeedback(std::nullopt);
    m_model.setQueued(waitingCount());
    // Only a message that comes up from hidden starts with an empty, closed reply row. In debug
    // mode one can replace a visible message, and a reply being typed then survives.
    if (m_model.state() == NotchState::hidden) {
        m_model.setReplyText(QString());
        m_model.setReplyVisible(false);
        m_pinned = false;
    }
    // The model is filled before the view may be built, and presizePanel() and show() come after
    // the panel is sure to exist.
    ensurePanel();
    presizePanel(pulse);
    m_panel->show();

    if (m_debugForceExpanded) {
        cancelDismiss();
        m_model.animate(NotchAnimation::expand(), [this] { m_model.setState(NotchState::expanded); });
        log(QStringLiteral("notch: DEBUG forced expanded, auto-dismiss off (QUILLMOTE_NOTCH_DEBUG=1)"));
    } else {
        if (m_model.state() == NotchState::hidden)
            m_model.animate(NotchAnimation::appear(), [this] { m_model.setState(NotchState::compact); });
        // Waiting messages shorten the turn to 6 s, even for a pulse. With none waiting, a pulse
        // gets 8 s and any other message 5 minutes.
        scheduleDismiss(!m_queue.isEmpty() ? 6s : pulse ? 8s : 300s);
    }
    log(QStringLiteral("notch: ") + (pulse ? QStringLiteral("pulse") : QStringLiteral("show")) + u' ' + logId(item) +
        QStringLiteral(" from @") + item.sender);
}

bool NotchController::isOnScreen(quint64 show) const
{
    // Both tests are needed. If show 3 awaits a result while show 4 is up, the numbers differ; if
    // show 3 was dismissed and nothing followed, the number still matches but the state is hidden.
    return show == m_shows && m_model.state() != NotchState::hidden;
}

void NotchController::scheduleDismiss(Scheduler::Duration after)
{
    cancelDismiss();
    m_dismissTask = Scheduler::main().schedule(
        after, [this] { dismissNow(); }, this);
}

void NotchController::cancelDismiss()
{
    if (m_dismissTask)
        Scheduler::main().cancel(*m_dismissTask);
    m_dismissTask.reset();
}

void NotchController::hoverChanged(bool inside)
{
    if (m_model.state() == NotchState::hidden)
        return;
    if (inside) {
        // The countdown stops while the pointer is inside; leaving starts a fresh one, not the
        // rest of the old.
        cancelDismiss();
        if (m_model.state() == NotchState::compact)
            m_model.animate(NotchAnimation::expand(), [this] { m_model.setState(NotchState::expanded); });
        return;
    }
    if (m_pinned || m_model.replyVisible())
        return;
    if (m_model.state() == NotchState::expanded)
        m_model.animate(NotchAnimation::expand(), [this] { m_model.setState(NotchState::compact); });
    scheduleDismiss(m_queue.isEmpty() && !m_model.isPulse() ? 300s : 4s);
}

void NotchController::dismissNow()
{
    if (m_model.state() == NotchState::hidden)
        return;
    m_pinned = false;
    m_model.animate(NotchAnimation::hide(), [this] { m_model.setState(NotchState::hidden); });
    m_model.setReplyVisible(false);
    // Never cancelled: a message shown meanwhile makes it do nothing.
    Scheduler::main().schedule(
        advanceDelay, [this] { advanceQueue(); }, this);
}

void NotchController::advanceQueue()
{
    // A message that arrived in the gap while the queue was empty is already up and keeps the
    // screen; its own dismissal leads back here.
    if (m_model.state() != NotchState::hidden)
        return;
    if (!m_queue.isEmpty()) {
        if (const std::optional<ScreenInfo> screen = targetScreen()) {
            const Pending next = m_queue.takeFirst();
            showItem(next.item, next.unread, next.pulse, *screen);
            return;
        }
    }
    // Reached with an empty queue, or with no screen to show the next message on; in the second
    // case the waiting messages are dropped below.
    if (m_panel)
        m_panel->hide();
    m_lastContentSize = QSizeF(0, 0);
    m_queue.clear();
    m_model.setQueued(0);
}

void NotchController::log(const QString &line) const
{
    if (onLog)
        onLog(line);
}
