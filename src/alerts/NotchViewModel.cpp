/*
 * Holds the capsule's state and tells the views about changes. The setters share one helper that
 * compares, stores and then signals, while animate() sets the animation that slots can read during
 * those signals.
 */
#include "alerts/NotchViewModel.h"

namespace {

// The field is stored before the signal, so a directly connected slot already reads the new value.
// Comparison is exact: setNotchWidth(196) on a fresh model emits nothing, because 196 is the
// initial value.
template<typename T, typename Signal>
void assign(NotchViewModel *model, T &field, const T &value, Signal changed)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT(model->*changed)();
}

} // namespace

NotchViewModel::NotchViewModel(QObject *parent)
    : QObject(parent)
{
}

void NotchViewModel::setItem(const std::optional<NotchItem> &item)
{
    assign(this, m_item, item, &NotchViewModel::itemChanged);
}

void NotchViewModel::setState(NotchState state)
{
    assign(this, m_state, state, &NotchViewModel::stateChanged);
}

void NotchViewModel::setUnread(int unread)
{
    assign(this, m_unread, unread, &NotchViewModel::unreadChanged);
}

void NotchViewModel::setQueued(int queued)
{
    assign(this, m_queued, queued, &NotchViewModel::queuedChanged);
}

void NotchViewModel::setIsPulse(bool isPulse)
{
    assign(this, m_isPulse, isPulse, &NotchViewModel::isPulseChanged);
}

void NotchViewModel::setHasNotch(bool hasNotch)
{
    assign(this, m_hasNotch, hasNotch, &NotchViewModel::hasNotchChanged);
}

void NotchViewModel::setNotchWidth(double width)
{
    assign(this, m_notchWidth, width, &NotchViewModel::notchWidthChanged);
}

void NotchViewModel::setNotchHeight(double height)
{
    assign(this, m_notchHeight, height, &NotchViewModel::notchHeightChanged);
}

void NotchViewModel::setReplyText(const QString &text)
{
    assign(this, m_replyText, text, &NotchViewModel::replyTextChanged);
}

void NotchViewModel::setReplyVisible(bool visible)
{
    assign(this, m_replyVisible, visible, &NotchViewModel::replyVisibleChanged);
}

void NotchViewModel::setFeedback(const std::optional<QString> &feedback)
{
    assign(this, m_feedback, feedback, &NotchViewModel::feedbackChanged);
}

void NotchViewModel::animate(const NotchAnimation &animation, const std::function<void()> &changes)
{
    // Keeping the outer animation lets calls nest: after an inner animate() the rest of the outer
    // `changes` runs under its own animation again. A slot reached through a queued connection
    // would run after the restore and miss it.
    const NotchAnimation outer = m_animation;
    m_animation = animation;
    changes();
    m_animation = outer;
}
