#include "state/UnreadTracker.h"

#include "common/Json.h"
#include "common/Text.h"
#include "platform/UserDefaults.h"

#include <limits>

UnreadTracker::UnreadTracker(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    const QVariant stored = m_defaults.value(QString::fromLatin1(storageKey));
    if (stored.typeId() != QMetaType::QString)
        return;
    const std::optional<nlohmann::json> marks = Json::parse(stored.toString().toUtf8());
    if (!marks || !marks->is_object())
        return;
    QHash<QString, Mark> loaded;
    for (const auto &[peer, millis] : marks->items()) {
        if (!millis.is_number())
            return; // one bad value spoils the whole map
        const QString handle = Json::toQt(peer);
        loaded.insert(Text::canonicalForm(handle), Mark{handle, millis.get<double>()});
    }
    m_lastReadMillis = std::move(loaded);
}

double UnreadTracker::threshold(const QString &peer) const
{
    const auto mark = m_lastReadMillis.constFind(Text::canonicalForm(peer));
    return mark != m_lastReadMillis.cend() ? mark->millis : std::numeric_limits<double>::lowest();
}

int UnreadTracker::unreadCount(const QString &peer, const ConversationIndex &conversations) const
{
    return conversations.countNewerThan(peer, threshold(peer));
}

void UnreadTracker::markRead(const QString &peer, const ConversationIndex &conversations)
{
    const std::optional<double> newest = conversations.newestTime(peer);
    if (!newest)
        return;
    const QString key = Text::canonicalForm(peer);
    const auto mark = m_lastReadMillis.find(key);
    if (mark != m_lastReadMillis.end()) {
        if (*newest <= mark->millis)
            return;
        mark->millis = *newest;
    } else {
        m_lastReadMillis.insert(key, Mark{peer, *newest});
    }
    Q_EMIT changed();
    persist();
}

void UnreadTracker::persist()
{
    nlohmann::json marks = nlohmann::json::object();
    for (const Mark &mark : std::as_const(m_lastReadMillis))
        marks[Json::toStd(mark.peer)] = mark.millis;
    m_defaults.setValue(QString::fromLatin1(storageKey), QString::fromUtf8(Json::encode(marks)));
}
