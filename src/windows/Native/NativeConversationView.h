#pragma once

#include "state/AppState.h"
#include "windows/Native/NativeChatModel.h"

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>
#include <QWidget>

#include <optional>

class AgentAvatar;
class HandleLabel;
class NativeMessageBubble;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

// The detail column's conversation with one peer: a read-only thread split into days, oldest at the
// top, that opens at its newest message and glides to each new last message; under it a hint that
// replies are made in the command-line tool, above it who the conversation is with. Reads `app` when
// `isLive`, else `model`, and writes to neither. Main thread only.
class NativeConversationView final : public QWidget {
    Q_OBJECT

public:
    NativeConversationView(AppState &app, NativeChatModel &model, const QString &peer, bool isLive,
                           QWidget *parent = nullptr);
    ~NativeConversationView() override;

    const QString &peer() const { return m_peer; }
    // Shows another peer's thread; a different last message is glided to as a new one would be.
    void setPeer(const QString &peer);

    // A thread split into days: one group per day key, in the order the keys first occur.
    static QList<NativeDayGroup> groups(const QList<Message> &messages);
    QList<NativeDayGroup> groups() const { return groups(messages()); }
    std::optional<QString> lastMessageID() const;

    // The title row at the top of the view: the peer's avatar and handle, and the contact's fingerprint
    // when there is one.
    QWidget *toolbarContent() const { return m_toolbar; }
    QScrollArea *thread() const { return m_scroll; }
    // The bubble of a message now in the thread, or none.
    NativeMessageBubble *bubble(const QString &messageID) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<Message> messages() const;
    std::optional<Contact> contact() const;
    // Recomputes everything from the source; glides to a new last message.
    void refresh();
    void rebuildThread(const QList<NativeDayGroup> &days);
    void updateToolbar();
    // Sizes the thread to the viewport now, so that its bubbles' places are current.
    void settleThread();
    // Brings the last message's bottom to the bottom of the view, gliding when `animated`.
    void scrollToBottom(bool animated);

    AppState &m_app;
    NativeChatModel &m_model;
    QString m_peer;
    bool m_isLive;
    std::optional<QString> m_lastMessageID;

    QWidget *m_toolbar;
    AgentAvatar *m_avatar;
    HandleLabel *m_handle;
    QVBoxLayout *m_toolbarTitle;
    QLabel *m_fingerprint;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_stack;
    QVariantAnimation *m_scrollAnimation;
    // What the thread shows now, kept from one refresh to the next so that unchanged messages keep
    // their bubble (and a selection in it).
    QList<NativeDayGroup> m_days;
    QMultiHash<QString, NativeMessageBubble *> m_bubbles; // by message id
    QHash<QString, QLabel *> m_dayHeaders;                // by day key
    NativeMessageBubble *m_lastBubble = nullptr;
};
