#pragma once

#include "alerts/NotchAnimation.h"
#include "alerts/NotchModel.h"

#include <QObject>
#include <QSizeF>

#include <functional>
#include <optional>

// The notch capsule's observable state: the controller writes it, the views follow its change signals and
// report back through the three callbacks.
class NotchViewModel final : public QObject {
    Q_OBJECT
public:
    explicit NotchViewModel(QObject *parent = nullptr);

    const std::optional<NotchItem> &item() const { return m_item; }
    NotchState state() const { return m_state; }
    int unread() const { return m_unread; }
    int queued() const { return m_queued; }
    bool isPulse() const { return m_isPulse; }
    bool hasNotch() const { return m_hasNotch; }
    double notchWidth() const { return m_notchWidth; }
    double notchHeight() const { return m_notchHeight; }
    const QString &replyText() const { return m_replyText; }
    bool replyVisible() const { return m_replyVisible; }
    const std::optional<QString> &feedback() const { return m_feedback; }

    // Each setter announces a change of value through its signal; an equal value announces nothing.
    void setItem(const std::optional<NotchItem> &item);
    void setState(NotchState state);
    void setUnread(int unread);
    void setQueued(int queued);
    void setIsPulse(bool isPulse);
    void setHasNotch(bool hasNotch);
    void setNotchWidth(double width);
    void setNotchHeight(double height);
    void setReplyText(const QString &text);
    void setReplyVisible(bool visible);
    void setFeedback(const std::optional<QString> &feedback);

    // Runs `changes` so that the views animate what they change with `animation`; changes made outside
    // such a call take effect at once.
    void animate(const NotchAnimation &animation, const std::function<void()> &changes);
    // The animation of the change being announced now (none outside animate()).
    const NotchAnimation &animation() const { return m_animation; }

    std::function<void(const NotchAction &)> onAction;
    std::function<void(bool)> onHoverChange;
    std::function<void(const QSizeF &)> onContentSize;

Q_SIGNALS:
    void itemChanged();
    void stateChanged();
    void unreadChanged();
    void queuedChanged();
    void isPulseChanged();
    void hasNotchChanged();
    void notchWidthChanged();
    void notchHeightChanged();
    void replyTextChanged();
    void replyVisibleChanged();
    void feedbackChanged();

private:
    std::optional<NotchItem> m_item;
    NotchState m_state = NotchState::hidden;
    int m_unread = 0;
    int m_queued = 0;
    bool m_isPulse = false;
    bool m_hasNotch = false;
    double m_notchWidth = 196;
    double m_notchHeight = 32;
    QString m_replyText;
    bool m_replyVisible = false;
    std::optional<QString> m_feedback;
    NotchAnimation m_animation;
};
