#pragma once

#include "alerts/NotchModel.h"
#include "alerts/NotchViewModel.h"
#include "common/Scheduler.h"
#include "ipc/IPCContract.h"
#include "platform/Clipboard.h"
#include "platform/EventSound.h"
#include "platform/FloatingPanel.h"
#include "platform/Screens.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class NotchOverlayView;

// The notch capsule: shows each message at the top centre of a screen, queues the ones that arrive while
// another is showing, expands on hover or click, closes on its timers, plays the arrival sound and carries
// out the capsule's actions. Runs on the main thread; every delay goes through the main scheduler.
class NotchController final : public QObject {
    Q_OBJECT
public:
    // What the capsule uses of the desktop; every piece is needed.
    struct Platform {
        std::unique_ptr<Screens> screens;
        std::unique_ptr<EventSound> sound;
        std::unique_ptr<Clipboard> clipboard;
        // Builds the panel around the root view.
        FloatingPanelFactory makePanel;
    };

    explicit NotchController(Platform platform, QObject *parent = nullptr);
    ~NotchController() override;

    // Shows the frame's message now or queues it; `unread` is the badge shown with it, `pulse` a quiet
    // arrival (no banner, a shorter life on screen).
    void present(const NotifyFrame &frame, int unread, bool pulse);

    // Sends the reply; the handler then learns whether it reached at least one command-line process.
    std::function<void(const ReplyFrame &, DeliveryHandler)> onReply;
    // Sends the fill request; the handler then learns whether it reached at least one command-line process.
    std::function<void(const FillFrame &, DeliveryHandler)> onFill;
    // Opens the conversation with the sender in the application's window.
    std::function<void(const QString &)> onOpenApp;
    // Every log line of the capsule.
    std::function<void(const QString &)> onLog;

    NotchViewModel &model() { return m_model; }
    const NotchViewModel &model() const { return m_model; }
    // Built on the first show and kept.
    FloatingPanel *panel() const { return m_panel.get(); }
    bool isPinned() const { return m_pinned; }
    int waitingCount() const { return static_cast<int>(m_queue.size()); }
    bool debugForceExpanded() const { return m_debugForceExpanded; }

private:
    struct Pending {
        NotchItem item;
        int unread = 0;
        bool pulse = false;
    };

    std::optional<ScreenInfo> targetScreen() const;
    void playArrivalSound();
    void showItem(const NotchItem &item, int unread, bool pulse, const ScreenInfo &screen);
    void configureGeometry(const ScreenInfo &screen);
    void ensurePanel();
    void presizePanel(bool pulse);
    QSizeF estimatedCompactSize(bool pulse) const;
    // The panel's frame for a content of `size`, hanging from screenTopY and centred on screenMidX.
    QRect placement(const QSizeF &size) const;
    void contentSizeChanged(const QSizeF &size);
    void scheduleDismiss(Scheduler::Duration after);
    void cancelDismiss();
    void dismissNow();
    void advanceQueue();
    void hoverChanged(bool inside);

    // The actions (NotchActions.cpp).
    void handle(const NotchAction &action);
    void submitReply(const NotchItem &item, const QString &text);
    void showReplyResult(const NotchItem &item, bool delivered, bool onScreen);
    void fill(const NotchItem &item);
    void showFillResult(const NotchItem &item, const FillFrame &frame, bool delivered, bool onScreen);
    // Marks the message on screen as waiting in `waiting` until the result comes back; then clears the mark
    // and calls `show` with the result and whether that message is still on screen, while this controller
    // still exists.
    using ResultShow = std::function<void(NotchController &, bool delivered, bool onScreen)>;
    DeliveryHandler whenDelivered(std::optional<quint64> NotchController::*waiting, ResultShow show);
    bool isOnScreen(quint64 show) const;
    void flashFeedback(const QString &text);
    void copyToPasteboard(const QString &text);

    void log(const QString &line) const;
    // How log lines name a message: its msgId, or "<no-id>".
    static QString logId(const NotchItem &item);

    NotchViewModel m_model;
    std::unique_ptr<Screens> m_screens;
    std::unique_ptr<EventSound> m_sound;
    std::unique_ptr<Clipboard> m_clipboard;
    FloatingPanelFactory m_makePanel;
    std::unique_ptr<FloatingPanel> m_panel;
    // The panel's root view, told to measure itself again after each presize.
    QPointer<NotchOverlayView> m_view;
    std::optional<Scheduler::JobId> m_dismissTask;
    std::optional<Scheduler::JobId> m_feedbackTask;
    double m_screenTopY = 0;
    double m_screenMidX = 0;
    QSizeF m_lastContentSize{0, 0};
    QList<Pending> m_queue;
    // Counts the messages shown: names the one on screen, so a late result finds out whether it still is.
    quint64 m_shows = 0;
    // The show whose reply, or fill, is on its way: one at a time per message.
    std::optional<quint64> m_replyWaiting;
    std::optional<quint64> m_fillWaiting;
    std::optional<Scheduler::Duration> m_lastSoundAt;
    bool m_pinned = false;
    const bool m_debugForceExpanded;
};
