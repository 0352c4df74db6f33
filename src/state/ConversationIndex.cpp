/*
 * Groups a document's messages by peer, sorts them once in the constructor and answers later
 * lookups from the result. Messages stay in document order in m_messages, and threads hold
 * positions into that list and into m_times. Sessions, threads and digests are filled in one loop,
 * so the same position names one conversation in all three, and m_sessionOfPeer leads to it from a
 * handle's canonical form. Both filters go through `keep`; after construction only the search
 * texts are still filled in, on demand.
 */
#include "state/ConversationIndex.h"

#include "common/Text.h"
#include "state/ContentNormalizer.h"
#include "state/Format.h"

#include <QHashFunctions>

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace {

// Mixes the type in first, so the string "1" and the number 1 go on from different seeds. Each
// result seeds the next, which makes the order of members and elements count. Qt does not promise
// the same qHash values from one run to another, so digests are for comparing within a run.
size_t hashOf(const JSONValue &value, size_t seed)
{
    seed = qHashMulti(seed, static_cast<int>(value.type()));
    switch (value.type()) {
    case JSONValue::Type::String:
        return qHash(value.toString(), seed);
    case JSONValue::Type::Number:
        return qHash(value.toDouble(), seed);
    case JSONValue::Type::Bool:
        return qHash(value.toBool(), seed);
    case JSONValue::Type::Object:
        for (const JSONValue::Member &member : value.toObject())
            seed = hashOf(member.second, qHash(member.first, seed));
        return seed;
    case JSONValue::Type::Array:
        for (const JSONValue &element : value.toArray())
            seed = hashOf(element, seed);
        return seed;
    case JSONValue::Type::Null:
        break;
    }
    return seed;
}

size_t hashOf(const Message &message, size_t seed)
{
    seed = qHashMulti(seed, message.id, message.peer, message.direction, message.type, message.status.has_value(),
                      message.status.value_or(QString()), message.createdAt);
    return hashOf(message.content, seed);
}

} // namespace

ConversationIndex::ConversationIndex(const QList<Contact> &contacts, const QList<Message> &messages)
    : m_messages(messages)
    , m_searchTexts(static_cast<std::size_t>(messages.size()))
{
    // Each peer's newest message; of equal times the later one in the document wins.
    struct Entry {
        QString peer;
        qsizetype last = -1; // a message, or none for a contact without messages
        std::vector<qsizetype> thread;
    };
    std::vector<Entry> entries;
    std::unordered_map<QString, std::size_t> entryOf;
    m_times.reserve(static_cast<std::size_t>(messages.size()));
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const Message &message = messages[i];
        const double time = messageTimeMillis(message.createdAt);
        m_times.push_back(time);
        // A new peer is mapped to the position its entry is about to take, so the push_back must
        // follow before anything else is added. The first spelling met becomes the session's.
        const auto [it, added] = entryOf.try_emplace(key(message.peer), entries.size());
        if (added)
            entries.push_back({message.peer, i, {}});
        Entry &entry = entries[it->second];
        // Written as "not later than" so that a tie goes to the newcomer: for the times 5, 9, 9
        // the third message ends as `last`. An entry just added compares with itself.
        if (!(m_times[static_cast<std::size_t>(entry.last)] > time))
            entry.last = i;
        entry.thread.push_back(i);
    }
    for (const Contact &contact : contacts) {
        const QString handle = key(contact.handle);
        m_contacts.try_emplace(handle, contact);
        if (entryOf.try_emplace(handle, entries.size()).second)
            entries.push_back({contact.handle, -1, {}});
    }

    const auto timeOf = [this](qsizetype message) { return m_times[static_cast<std::size_t>(message)]; };
    const auto lastTime = [&](const Entry &entry) { return entry.last < 0 ? 0.0 : timeOf(entry.last); };
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions instead of the entries. Ties keep the order in which the peers were met, and
    // a contact without messages counts as time 0, behind every session with a positive time.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return lastTime(entries[a]) > lastTime(entries[b]); });

    m_sessions.reserve(static_cast<qsizetype>(entries.size()));
    m_threads.reserve(entries.size());
    for (const std::size_t index : order) {
        Entry &entry = entries[index];
        const QString handle = key(entry.peer);
        m_sessions.append(Session{entry.peer, entry.last < 0 ? std::nullopt : std::optional(messages[entry.last]),
                                  lastTime(entry), contactFor(handle)});
        std::stable_sort(entry.thread.begin(), entry.thread.end(),
                         [&](qsizetype a, qsizetype b) { return timeOf(a) < timeOf(b); });
        std::vector<quint64> digests;
        digests.reserve(entry.thread.size());
        // Each message is hashed with the digest of those before it as the seed, so after three
        // messages the list sums up the first one, two and three. Appending a newer message leaves
        // the earlier digests as they were.
        quint64 digest = 0;
        for (const qsizetype message : entry.thread)
            digests.push_back(digest = hashOf(messages[message], digest));
        m_digests.push_back(std::move(digests));
        // m_threads.size() is this session's position only until the push_back below. The thread
        // is moved away last because the digests are computed from it.
        m_sessionOfPeer.emplace(handle, m_threads.size());
        m_threads.push_back(std::move(entry.thread));
    }
}

QString ConversationIndex::key(const QString &handle)
{
    return Text::canonicalForm(handle);
}

QString ConversationIndex::query(const QString &searchText)
{
    return Text::trimWhitespaceAndNewlines(searchText).toLower();
}

const std::vector<qsizetype> &ConversationIndex::threadOf(const QString &peer) const
{
    // Gives an unknown peer an empty thread that outlives the call, since the result is a
    // reference.
    static const std::vector<qsizetype> none;
    const auto session = m_sessionOfPeer.find(key(peer));
    return session == m_sessionOfPeer.cend() ? none : m_threads[session->second];
}

int ConversationIndex::countNewerThan(const QString &peer, double millis) const
{
    // The thread is in time order: the later messages are its end.
    const std::vector<qsizetype> &thread = threadOf(peer);
    // Finds the first message strictly later than `millis`; one at that very time is not counted.
    // With the times 10, 20, 20, 30 and 20 as the limit, the answer is 1.
    const auto firstNewer =
        std::upper_bound(thread.cbegin(), thread.cend(), millis, [this](double time, qsizetype message) {
            return time < m_times[static_cast<std::size_t>(message)];
        });
    return static_cast<int>(thread.cend() - firstNewer);
}

std::optional<double> ConversationIndex::newestTime(const QString &peer) const
{
    const std::vector<qsizetype> &thread = threadOf(peer);
    if (thread.empty())
        return std::nullopt;
    return m_times[static_cast<std::size_t>(thread.back())];
}

QList<Message> ConversationIndex::conversation(const QString &peer) const
{
    return conversation(peer, 0);
}

QList<Message> ConversationIndex::conversation(const QString &peer, qsizetype from) const
{
    const std::vector<qsizetype> &thread = threadOf(peer);
    QList<Message> messages;
    // Clamps `from` to the thread: of five messages, 3 gives the last two, a negative value gives
    // all five and 9 gives none.
    const auto first = std::min(static_cast<std::size_t>(std::max<qsizetype>(from, 0)), thread.size());
    messages.reserve(static_cast<qsizetype>(thread.size() - first));
    for (std::size_t i = first; i < thread.size(); ++i)
        messages.append(m_messages[thread[i]]);
    return messages;
}

quint64 ConversationIndex::threadDigest(const QString &peer, qsizetype count) const
{
    const auto session = m_sessionOfPeer.find(key(peer));
    if (count <= 0 || session == m_sessionOfPeer.cend())
        return 0;
    const std::vector<quint64> &digests = m_digests[session->second];
    if (digests.empty())
        return 0;
    return digests[std::min(static_cast<std::size_t>(count), digests.size()) - 1];
}

std::optional<Contact> ConversationIndex::contact(const QString &handle) const
{
    return contactFor(key(handle));
}

// Expects a handle already passed through key(); the constructor and contact() both do that first.
// A raw spelling could miss its contact.
std::optional<Contact> ConversationIndex::contactFor(const QString &handleKey) const
{
    const auto contact = m_contacts.find(handleKey);
    return contact != m_contacts.cend() ? std::optional(contact->second) : std::nullopt;
}

template<typename Keep>
QList<Session> ConversationIndex::keep(const QString &searchText, Keep matches) const
{
    // A blank search keeps every session without calling `matches`. Otherwise `matches` gets the
    // session's position, not the session, so that it can reach the thread at the same position.
    const QString q = query(searchText);
    if (q.isEmpty())
        return m_sessions;
    QList<Session> kept;
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        if (matches(i, q))
            kept.append(m_sessions[i]);
    }
    return kept;
}

QList<Session> ConversationIndex::filtered(const QString &searchText) const
{
    // The cheaper tests come first, and the thread is read only when both fail, up to the first
    // message that matches. The preview needs its own test because it can hold words that no
    // search text has, such as the "tool call" shown for a call without a name.
    return keep(searchText, [this](qsizetype index, const QString &q) {
        const Session &session = m_sessions[index];
        if (session.peer.toLower().contains(q))
            return true;
        if (session.last && ContentNormalizer::preview(session.last->type, session.last->content).toLower().contains(q))
            return true;
        const std::vector<qsizetype> &thread = m_threads[static_cast<std::size_t>(index)];
        return std::any_of(thread.cbegin(), thread.cend(),
                           [&](qsizetype message) { return searchTextOf(message).contains(q); });
    });
}

QList<Session> ConversationIndex::filteredByPreview(const QString &searchText, const QString &noMessageText) const
{
    return keep(searchText, [this, &noMessageText](qsizetype index, const QString &q) {
        const Session &session = m_sessions[index];
        const QString preview =
            session.last ? ContentNormalizer::preview(session.last->type, session.last->content) : noMessageText;
        return session.peer.toLower().contains(q) || preview.toLower().contains(q);
    });
}

const QString &ConversationIndex::searchTextOf(qsizetype message) const
{
    std::optional<QString> &text = m_searchTexts[static_cast<std::size_t>(message)];
    // Computed once per message, so further searches on the same index do not read the content
    // again. The vector keeps its size after construction, which keeps the returned reference
    // valid.
    if (!text)
        text = ContentNormalizer::searchText(m_messages[message].content);
    return *text;
}
