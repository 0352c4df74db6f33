/*
 * Joins the state client, the read marks, the selection and the search text behind one changed
 * signal. Queries read the client's current index and keep no copy. Client updates arrive queued,
 * are announced, and then reconcileSelection repairs the selection and marks it read.
 */
#include "state/AppState.h"

#include "common/Text.h"
#include "platform/UserDefaults.h"

// The handle matters only for conversations; two profile selections are equal whatever theirs
// holds.
bool operator==(const DetailSelection &a, const DetailSelection &b)
{
    return a.kind == b.kind &&
           (a.kind != DetailSelection::Kind::conversation || Text::canonicallyEqual(a.handle, b.handle));
}

AppState::AppState()
    : m_unread(UserDefaults::standard())
{
    // Each announcement is handled in a job of its own, after the announcing object has its new value.
    connect(
        &m_client, &StateClient::changed, this,
        [this] {
            // Listeners run before the selection is reconciled and may still see one whose session
            // is gone; a correction is announced by a second signal.
            Q_EMIT changed();
            reconcileSelection();
        },
        Qt::QueuedConnection);
    connect(&m_unread, &UnreadTracker::changed, this, &AppState::changed, Qt::QueuedConnection);
}

AppState::~AppState() = default;

AppState &AppState::shared()
{
    // Never deleted, so no destructor runs during static teardown at exit.
    static AppState *const instance = new AppState;
    return *instance;
}

void AppState::setSelection(std::optional<DetailSelection> selection)
{
    m_selection = std::move(selection);
    Q_EMIT changed();
    markSelectionRead();
}

void AppState::markSelectionRead()
{
    if (!m_selection || m_selection->kind != DetailSelection::Kind::conversation)
        return;
    m_unread.markRead(m_selection->handle, index());
}

void AppState::setSearchText(const QString &text)
{
    m_searchText = text;
    Q_EMIT changed();
}

const ConversationIndex &AppState::index() const
{
    return m_client.index();
}

QList<Session> AppState::sessions() const
{
    return index().sessions();
}

QList<Session> AppState::filteredSessions() const
{
    return index().filtered(m_searchText);
}

QList<Message> AppState::conversation(const QString &peer) const
{
    return index().conversation(peer);
}

int AppState::unreadCount(const QString &peer) const
{
    return m_unread.unreadCount(peer, index());
}

std::optional<Contact> AppState::contact(const QString &handle) const
{
    return index().contact(handle);
}

// If the selected "a" is gone and "b" is now first, the selection is cleared and then set to "b",
// each step announced. A profile selection stays.
void AppState::reconcileSelection()
{
    const ConversationIndex &current = index();
    if (m_selection && m_selection->kind == DetailSelection::Kind::conversation &&
        !current.hasSession(m_selection->handle))
        setSelection(std::nullopt);
    if (!m_selection && !current.sessions().isEmpty()) {
        setSelection(DetailSelection::conversation(current.sessions().first().peer));
        return;
    }
    // The selection was kept, but new messages may have arrived in it.
    markSelectionRead();
}
