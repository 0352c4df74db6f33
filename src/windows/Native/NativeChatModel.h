#pragma once

#include "state/AppState.h"
#include "state/ConversationIndex.h"
#include "state/StateModels.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The preview window's conversation and route are the main window's Session and DetailSelection.
using NativeSession = Session;
using NativeRoute = DetailSelection;

// One day of a conversation's thread, shown under its header.
struct NativeDayGroup {
    QString key;             // the day key its messages share (Format::dayKey)
    QString label;           // the header: Format::daySeparator of the message that opened the day
    QList<Message> messages; // in thread order
    friend bool operator==(const NativeDayGroup &, const NativeDayGroup &) = default;
};

// The preview window's fixed chat data: conversations derived as AppState derives them from the live
// server, with the preview's own selection (`route`) and search text. Talks to no server and keeps no
// read marks; only the route and the search change after creation. Main thread only.
class NativeChatModel : public QObject {
    Q_OBJECT

public:
    // What a conversation without messages shows, and what the preview's search matches for it.
    static QString noMessagesText() { return QStringLiteral("还没有消息"); }

    // Preselects the newest conversation, if there is one.
    NativeChatModel(SelfInfo selfInfo, QList<Contact> contacts, QList<Message> messages, QList<PendingConnect> pending,
                    QObject *parent = nullptr);

    // The model the main window's views hold but never read: no account, no data.
    static NativeChatModel &_empty();

    const SelfInfo &selfInfo() const { return m_selfInfo; }
    const QList<Contact> &contacts() const { return m_contacts; }
    const QList<Message> &messages() const { return m_messages; }
    const QList<PendingConnect> &pending() const { return m_pending; }

    std::optional<NativeRoute> route() const { return m_route; }
    void setRoute(std::optional<NativeRoute> route);
    const QString &search() const { return m_search; }
    void setSearch(const QString &search);

    // The day has changed: the relative times the views derive ("今天", the sidebar's times) are read again.
    void announceNewDay() { Q_EMIT changed(); }

    // The sessions whose peer or preview line the search finds; all of them for an empty search.
    QList<NativeSession> filteredSessions() const;
    // The peer's messages, oldest first.
    QList<Message> conversation(const QString &peer) const;
    std::optional<Contact> contact(const QString &handle) const;

Q_SIGNALS:
    // After every assignment of the route or the search, and when a new day begins.
    void changed();

private:
    SelfInfo m_selfInfo;
    QList<Contact> m_contacts;
    QList<Message> m_messages;
    QList<PendingConnect> m_pending;
    std::optional<NativeRoute> m_route;
    QString m_search;
    ConversationIndex m_index; // the data never changes, so it is derived once
};
