// What the capsule's buttons and keys do.
#include "alerts/NotchController.h"

#include "common/Text.h"
#include "ipc/IPCContract.h"
#include "platform/Clipboard.h"
#include "platform/FloatingPanel.h"

using namespace std::chrono_literals;

namespace {

// Counted from the latest text: flashFeedback restarts it at each call.
constexpr Scheduler::Duration feedbackLife = 1500ms;

} // namespace

// Does nothing without a current item, so a click or key that comes after the message has gone is
// dropped without a log line.
void NotchController::handle(const NotchAction &action)
{
    if (!m_model.item())
        return;
    // A copy: the actions below may show the next message, which replaces the model's item.
    const NotchItem item = *m_model.item();
    const QString id = logId(item);
    switch (action.kind) {
    case NotchAction::Kind::expand:
        m_pinned = true;
        cancelDismiss();
        if (m_model.state() != NotchState::expanded)
            m_model.animate(NotchAnimation::expand(), [this] { m_model.setState(NotchState::expanded); });
        // Pinning still leaves a deadline. A click on a capsule that is already expanded skips the
        // animation but renews the 45 seconds.
        scheduleDismiss(45s);
        log(QStringLiteral("notch: expand+pin (click) ") + id);
        break;
    case NotchAction::Kind::dismiss:
        log(QStringLiteral("notch: dismiss (red dot) ") + id);
        dismissNow();
        break;
    case NotchAction::Kind::copyBody:
        copyToPasteboard(item.body);
        flashFeedback(QStringLiteral("已复制"));
        log(QStringLiteral("notch: copy body ") + id);
        break;
    case NotchAction::Kind::copyCode:
        if (!item.codeText)
            return;
        copyToPasteboard(*item.codeText);
        flashFeedback(QStringLiteral("代码已复制"));
        log(QStringLiteral("notch: copy code (%1 chars) ").arg(Text::graphemeCount(*item.codeText)) + id);
        break;
    case NotchAction::Kind::beginReply:
        // No new dismissal is scheduled here, so the old deadline cannot close the capsule on a
        // half-typed reply. cancelReply or the reply's result sets the next one.
        cancelDismiss();
        m_model.animate(NotchAnimation::expand(), [this] { m_model.setReplyVisible(true); });
        if (m_panel)
            m_panel->setKeyboardFocus(true);
        break;
    case NotchAction::Kind::cancelReply:
        m_model.setReplyText(QString());
        m_model.animate(NotchAnimation::expand(), [this] { m_model.setReplyVisible(false); });
        scheduleDismiss(2500ms);
        log(QStringLiteral("notch: reply cancelled (esc) ") + id);
        break;
    case NotchAction::Kind::fill:
        fill(item);
        break;
    case NotchAction::Kind::openApp:
        log(QStringLiteral("notch: openApp → @") + item.sender + u' ' + id);
        if (onOpenApp)
            onOpenApp(item.sender);
        dismissNow();
        break;
    case NotchAction::Kind::submitReply:
        submitReply(item, action.text);
        break;
    }
}

void NotchController::submitReply(const NotchItem &item, const QString &text)
{
    const QString trimmed = Text::trimWhitespaceAndNewlines(text);
    // A second submit in the same show is ignored until the first is answered. With m_shows at 7,
    // the first submit stores 7 and a repeat finds 7 == 7; once m_shows is 8 a new reply may go
    // out, even if the old answer is still due.
    if (trimmed.isEmpty() || m_replyWaiting == m_shows)
        return;
    ReplyFrame frame;
    frame.sender = item.sender;
    frame.text = trimmed;
    frame.msgId = item.msgId;
    if (!onReply) {
        showReplyResult(item, false, true);
        return;
    }
    // whenDelivered runs before onReply is entered, as its argument, so the waiting mark is
    // already set if the handler answers at once.
    onReply(frame, whenDelivered(&NotchController::m_replyWaiting,
                                 [item](NotchController &notch, bool delivered, bool onScreen) {
                                     notch.showReplyResult(item, delivered, onScreen);
                                 }));
}

void NotchController::showReplyResult(const NotchItem &item, bool delivered, bool onScreen)
{
    if (!delivered)
        log(QStringLiteral("notch: reply NOT delivered (no client connected) ") + logId(item));
    // The answer may come after another message has taken the capsule; the failure is logged
    // above, but the newer message's reply field and deadline stay untouched.
    if (!onScreen)
        return;
    if (delivered) {
        m_model.setReplyText(QString());
        m_model.animate(NotchAnimation::expand(), [this] { m_model.setReplyVisible(false); });
        flashFeedback(QStringLiteral("已回复 ✓"));
        scheduleDismiss(1400ms);
        return;
    }
    // The typed text and the reply field are kept on failure, so the user can send again within
    // the new deadline.
    flashFeedback(QStringLiteral("终端未连接，未发送"));
    cancelDismiss();
    scheduleDismiss(4s);
}

void NotchController::fill(const NotchItem &item)
{
    if (m_fillWaiting == m_shows)
        return;
    FillFrame frame;
    frame.text = item.codeText.value_or(item.body);
    frame.msgId = item.msgId;
    if (!onFill) {
        showFillResult(item, frame, false, true);
        return;
    }
    onFill(frame, whenDelivered(&NotchController::m_fillWaiting,
                                [item, frame](NotchController &notch, bool delivered, bool onScreen) {
                                    notch.showFillResult(item, frame, delivered, onScreen);
                                }));
}

void NotchController::showFillResult(const NotchItem &item, const FillFrame &frame, bool delivered, bool onScreen)
{
    if (onScreen) {
        flashFeedback(delivered ? QStringLiteral("已发送到终端 ⤵") : QStringLiteral("终端未连接"));
        // Both durations convert to their common type, milliseconds, so 3s is passed as 3000ms.
        scheduleDismiss(delivered ? 1600ms : 3s);
    }
    log(QStringLiteral("notch: fill (user-initiated, %1 chars, delivered=%2) ")
            .arg(QString::number(Text::graphemeCount(frame.text)), Text::boolText(delivered)) +
        logId(item));
}

// Shared by replies and fills: `waiting` selects which of the two marks is set now and cleared by
// the answer. The returned handler may outlive the controller; the QPointer is then null and the
// answer is dropped.
DeliveryHandler NotchController::whenDelivered(std::optional<quint64> NotchController::*waiting, ResultShow show)
{
    this->*waiting = m_shows;
    return [self = QPointer<NotchController>(this), waiting, shown = m_shows, show = std::move(show)](bool delivered) {
        if (!self)
            return;
        // Clears only its own mark. If show 7's answer arrives after show 8 has sent a request,
        // the mark holds 8 and stays, so the newer request is still guarded against repeats.
        if (self->*waiting == shown)
            (self.data()->*waiting).reset();
        show(*self, delivered, self->isOnScreen(shown));
    };
}

void NotchController::flashFeedback(const QString &text)
{
    // The change holds `text` by reference, so it relies on animate calling it before this method
    // returns.
    m_model.animate(NotchAnimation::feedbackIn(), [this, &text] { m_model.setFeedback(text); });
    // Without the cancel, a text shown 1000 ms after another would be cleared by the older task
    // after only 500 ms.
    if (m_feedbackTask)
        Scheduler::main().cancel(*m_feedbackTask);
    m_feedbackTask = Scheduler::main().schedule(
        feedbackLife,
        [this] { m_model.animate(NotchAnimation::feedbackOut(), [this] { m_model.setFeedback(std::nullopt); }); },
        this);
}

void NotchController::copyToPasteboard(const QString &text)
{
    m_clipboard->setConcealedText(text);
}
