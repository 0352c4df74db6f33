#pragma once

#include "state/AppState.h"
#include "windows/Native/NativeChatModel.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class AgentAvatar;
class HandleLabel;
class LazyStack;
class NativeMessageBubble;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;
class ShownRefresh;

// The detail column's conversation with one peer: a read-only thread split into days, oldest at the
// top, that opens at its newest message and glides to each new last message; under it a hint that
// replies are made in the command-line tool, above it who the conversation is with. Reads `app` when
// `isLive`, else `model`, and writes to neither. Only the bubbles in and near view exist, so a thread
// of any length opens at once; an announcement of the source that brought no new document refreshes
// only the day headers' words. Main thread only.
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
    LazyStack *thread() const { return m_thread; }
    // The bubble of a message now in the thread, or none (also while it is far from view).
    NativeMessageBubble *bubble(const QString &messageID) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // One day of the thread: its messages as positions in the thread.
    struct Day {
        QString key;
        QString label;
        QList<int> messages;
    };
    // One row of the thread: a day's header (`message` -1) or a message, by its position in the thread.
    struct Row {
        int day;
        int message;
    };
    // What the thread was built from: the peer, and the source's document.
    struct Source {
        QString peer;
        quint64 revision;
        friend bool operator==(const Source &, const Source &) = default;
    };

    QList<Message> messages() const;
    std::optional<Contact> contact() const;
    Source source() const;
    // The days of `messages`, continuing `known` (the days of the messages before `from`).
    static std::vector<Day> days(const QList<Message> &messages, std::vector<Day> known = {}, int from = 0);
    std::vector<Day> daysOf(const QList<Message> &thread) const;
    // Recomputes everything from the source when it has another document or peer; glides to a new last
    // message. Otherwise only the day headers' words, which change with the day.
    void refresh();
    void rebuildThread(const QList<Message> &thread);
    // Takes messages that follow the shown ones and belong to the last day or to new days, touching no
    // other row; false (and nothing done) for any other.
    bool appendToThread(const QList<Message> &added);
    // The live source's thread begins with the messages shown: only messages after them are new.
    bool onlyAppended() const;
    void refreshDayLabels();
    QWidget *makeRow(int row);
    void updateToolbar();
    // Brings the last message's bottom to the bottom of the view, gliding when `animated`.
    void scrollToBottom(bool animated);
    // One step of the glide: `distance` pixels short of the last message's bottom.
    void glideStep(int distance);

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
    LazyStack *m_thread;
    QVariantAnimation *m_scrollAnimation;
    ShownRefresh *m_refresh;
    // What the thread shows now; unchanged messages keep their bubble (and a selection in it).
    std::optional<Source> m_shownSource;
    QList<Message> m_messages;
    std::vector<Day> m_days;
    std::vector<Row> m_rows;
    int m_lastRow = -1;   // the row of the last message
    quint64 m_digest = 0; // the live source's threadDigest of m_messages
};
