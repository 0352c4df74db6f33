#pragma once

#include "state/ConversationIndex.h"
#include "state/StateClient.h"
#include "state/UnreadTracker.h"

#include <QObject>
#include <QString>

#include <optional>

// What the conversation window's detail column shows: one conversation or the user's own profile.
struct DetailSelection {
    enum class Kind { conversation, profile };
    Kind kind = Kind::profile;
    QString handle; // the peer, for a conversation

    static DetailSelection conversation(const QString &peer) { return {Kind::conversation, peer}; }
    static DetailSelection profile() { return {Kind::profile, {}}; }
    // Canonically equivalent handles name the same conversation.
    friend bool operator==(const DetailSelection &a, const DetailSelection &b);
};

// The one observable store behind the conversation window: owns the state client and the read marks,
// holds the selection and the search text, and derives the conversation list from the client's latest
// state. Keeps the selection pointing at a conversation that exists and marks the selected one read.
// Main thread only.
class AppState : public QObject {
    Q_OBJECT

public:
    // A store whose client is not started yet, with the read marks of the standard user defaults.
    AppState();
    ~AppState() override;

    // The main window's store, created on first use.
    static AppState &shared();
    // The preview window's inert store, whose client is never started; defined with NativeChatModel.
    static AppState &_preview();

    StateClient &client() { return m_client; }
    const StateClient &client() const { return m_client; }
    UnreadTracker &unread() { return m_unread; }

    std::optional<DetailSelection> selection() const { return m_selection; }
    // Stores the selection and announces it, also when it equals the current one; a conversation is
    // marked read up to its newest message.
    void setSelection(std::optional<DetailSelection> selection);
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);

    // One session per peer of the client's state, newest first.
    QList<Session> sessions() const;
    // The sessions that the search text finds.
    QList<Session> filteredSessions() const;
    // The peer's messages, oldest first.
    QList<Message> conversation(const QString &peer) const;
    // The peer's messages newer than its read mark.
    int unreadCount(const QString &peer) const;
    std::optional<Contact> contact(const QString &handle) const;
    // What all of the above are read from: the client's, derived once per document.
    const ConversationIndex &index() const;

Q_SIGNALS:
    // After every change of the selection, the search text, the client or the read marks.
    void changed();

private:
    void reconcileSelection();
    void markSelectionRead();

    StateClient m_client;
    std::optional<DetailSelection> m_selection;
    QString m_searchText;
    UnreadTracker m_unread;
};
