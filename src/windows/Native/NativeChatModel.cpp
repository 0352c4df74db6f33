/*
 * Holds the chat data behind an index built once at construction; lookups go to that index, and
 * setting the route or the search text announces a change.
 */
#include "windows/Native/NativeChatModel.h"

// The index is built from the members, not from the parameters, which have been moved from by
// then; this relies on m_index being declared after m_contacts and m_messages.
NativeChatModel::NativeChatModel(SelfInfo selfInfo, QList<Contact> contacts, QList<Message> messages,
                                 QList<PendingConnect> pending, QObject *parent)
    : QObject(parent)
    , m_selfInfo(std::move(selfInfo))
    , m_contacts(std::move(contacts))
    , m_messages(std::move(messages))
    , m_pending(std::move(pending))
    , m_index(m_contacts, m_messages)
{
    if (!m_index.sessions().isEmpty())
        m_route = NativeRoute::conversation(m_index.sessions().first().peer);
}

NativeChatModel &NativeChatModel::_empty()
{
    // Allocated on first use and not deleted, so its destructor does not run at program exit.
    static NativeChatModel *const instance = new NativeChatModel(SelfInfo{}, {}, {}, {});
    return *instance;
}

AppState &AppState::_preview()
{
    static AppState *const instance = new AppState;
    return *instance;
}

void NativeChatModel::setRoute(std::optional<NativeRoute> route)
{
    m_route = std::move(route);
    Q_EMIT changed();
}

void NativeChatModel::setSearch(const QString &search)
{
    m_search = search;
    Q_EMIT changed();
}

QList<NativeSession> NativeChatModel::filteredSessions() const
{
    return m_index.filteredByPreview(m_search, noMessagesText());
}

QList<Message> NativeChatModel::conversation(const QString &peer) const
{
    return m_index.conversation(peer);
}

std::optional<Contact> NativeChatModel::contact(const QString &handle) const
{
    return m_index.contact(handle);
}
