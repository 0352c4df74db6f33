#pragma once

#include "state/StateModels.h"

#include <QList>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

// One conversation as the sidebar lists it.
struct Session {
    QString peer; // as the state document spells it
    std::optional<Message> last;
    double lastTimeMillis = 0; // of `last`; 0 without one
    std::optional<Contact> contact;

    friend bool operator==(const Session &, const Session &) = default;
};

// What the conversation window derives from one state document's contacts and messages: one session
// per peer, newest first; each peer's messages, oldest first; the contact of a handle; the sidebar's
// filters. Handles match when they are canonically equivalent, without case folding or trimming.
// Built once per document, on any thread; the filters remember the texts they have read, so once
// built it is used on one thread.
class ConversationIndex {
public:
    ConversationIndex(const QList<Contact> &contacts, const QList<Message> &messages);

    const QList<Session> &sessions() const { return m_sessions; }
    bool hasSession(const QString &peer) const { return m_sessionOfPeer.contains(key(peer)); }
    // That peer's messages by time, oldest first; messages of equal time keep the document's order.
    QList<Message> conversation(const QString &peer) const;
    // The same from the `from`th message on, and how many messages the peer has.
    QList<Message> conversation(const QString &peer, qsizetype from) const;
    qsizetype threadSize(const QString &peer) const { return static_cast<qsizetype>(threadOf(peer).size()); }
    // Sums up the first `count` messages of conversation(peer), every member of each: equal digests of
    // two documents mean (but for a 64-bit hash collision) that their threads begin alike. A count past
    // the thread's size counts the whole thread.
    quint64 threadDigest(const QString &peer, qsizetype count) const;
    // How many of the peer's messages are later than `millis`; the time of its newest message.
    int countNewerThan(const QString &peer, double millis) const;
    std::optional<double> newestTime(const QString &peer) const;
    // The first contact bearing the handle.
    std::optional<Contact> contact(const QString &handle) const;

    // The main window's filter: sessions whose peer or last message's preview contains the query, or
    // any of whose messages' search text does.
    QList<Session> filtered(const QString &searchText) const;
    // The preview window's filter: sessions whose peer or preview line contains the query; a session
    // without messages shows (and is matched by) `noMessageText`.
    QList<Session> filteredByPreview(const QString &searchText, const QString &noMessageText) const;

private:
    // The search field's text as the filters compare it: trimmed of white space and newlines, lower-cased.
    static QString query(const QString &searchText);
    static QString key(const QString &handle);
    std::optional<Contact> contactFor(const QString &handleKey) const;
    // The peer's messages, oldest first; none for an unknown peer.
    const std::vector<qsizetype> &threadOf(const QString &peer) const;
    template<typename Keep>
    QList<Session> keep(const QString &searchText, Keep matches) const;
    const QString &searchTextOf(qsizetype message) const;

    QList<Message> m_messages;
    std::vector<double> m_times; // messageTimeMillis of each message
    QList<Session> m_sessions;
    std::unordered_map<QString, std::size_t> m_sessionOfPeer;  // by key(peer)
    std::vector<std::vector<qsizetype>> m_threads;             // per session: its messages, oldest first
    std::vector<std::vector<quint64>> m_digests;               // per session: threadDigest(count) at count - 1
    std::unordered_map<QString, Contact> m_contacts;           // by key(handle): the first contact bearing it
    mutable std::vector<std::optional<QString>> m_searchTexts; // per message, read on first use
};
