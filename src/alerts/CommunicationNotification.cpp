#include "alerts/CommunicationNotification.h"

#include "alerts/MonogramAvatar.h"
#include "app/Log.h"
#include "common/LruCache.h"

#include <QImage>

namespace CommunicationNotification {

namespace {

// A monogram depends only on the initials: drawn once, its pixels are shared by every banner that
// shows it, also by those still waiting for the server's answer.
NotificationImage monogramPixels(const QString &sender)
{
    static LruCache<QString, NotificationImage> drawn(cachedMonograms);
    const QString initials = MonogramAvatar::initials(sender);
    if (const NotificationImage *kept = drawn.find(initials))
        return *kept;
    const QImage monogram = MonogramAvatar::image(sender);
    if (monogram.isNull())
        return {};
    return drawn.insert(initials, NotificationImage::fromImage(monogram));
}

} // namespace

std::optional<NotificationRequest> enrich(const NotificationRequest &banner, const QString &sender,
                                          const QStringList &serverCapabilities)
{
    if (!serverCapabilities.contains(QStringLiteral("icon-static")) &&
        !serverCapabilities.contains(QStringLiteral("icon-multi"))) {
        Log::notify().info(QStringLiteral("comms-notif: updating(from:) unavailable (the notification server "
                                          "shows no images) — plain banner"));
        return std::nullopt;
    }

    // The desktop keeps no record of whom the user talks to, so there is nothing to donate the message to.
    NotificationRequest enriched = banner;
    enriched.hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    if (NotificationImage monogram = monogramPixels(sender); !monogram.data.isEmpty())
        enriched.hints.insert(QStringLiteral("image-data"), QVariant::fromValue(std::move(monogram)));
    Log::notify().info(QStringLiteral("comms-notif: enriched banner from @") + sender);
    return enriched;
}

} // namespace CommunicationNotification
