#pragma once

#include "state/ConversationIndex.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class UserDefaults;

// The conversation window's read marks: per peer, the time of the newest message when the conversation
// was last marked read. Stored in the user defaults as one JSON object text (handle → milliseconds since
// 1970) and written whenever a mark moves, so the marks survive restarts. Main thread only.
class UnreadTracker : public QObject {
    Q_OBJECT

public:
    static constexpr const char *storageKey = "quillmote.unread.lastReadMillis.v1";

    // Loads the stored marks; a stored value that is not an object of numbers counts as no marks, and
    // stays untouched until a mark is set.
    explicit UnreadTracker(UserDefaults &defaults, QObject *parent = nullptr);

    // The peer's messages in `conversations`, of either direction, newer than its mark; all of them when
    // it has none. Counted from the times the index read once per document.
    int unreadCount(const QString &peer, const ConversationIndex &conversations) const;
    // Moves the peer's mark up to its newest message in `conversations` and stores the marks; nothing when
    // it has no message there or none newer than the mark.
    void markRead(const QString &peer, const ConversationIndex &conversations);

Q_SIGNALS:
    // After a mark has moved.
    void changed();

private:
    struct Mark {
        QString peer; // as the state document spelled it when first marked
        double millis;
    };

    // The time of the peer's mark: messages after it are unread. The lowest double when it has none.
    double threshold(const QString &peer) const;
    void persist();

    UserDefaults &m_defaults;
    QHash<QString, Mark> m_lastReadMillis; // by the canonical form of the peer's handle
};
