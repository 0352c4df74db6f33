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

// lxqt-notificationd draws "image-data" and lists only "body-images".
bool showsImages(const QStringList &capabilities)
{
    return capabilities.contains(QStringLiteral("icon-static")) ||
           capabilities.contains(QStringLiteral("icon-multi")) || capabilities.contains(QStringLiteral("body-images"));
}

void unavailable(const QString &reason)
{
    Log::notify().info(QStringLiteral("comms-notif: updating(from:) unavailable (") + reason +
                       QStringLiteral(") — plain banner"));
}

} // namespace

std::optional<NotificationRequest> enrich(const NotificationRequest &banner, const QString &sender,
                                          const std::optional<QStringList> &serverCapabilities)
{
    if (!serverCapabilities) {
        unavailable(QStringLiteral("no notification server answered"));
        return std::nullopt;
    }
    if (!showsImages(*serverCapabilities)) {
        unavailable(QStringLiteral("the notification server shows no images"));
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
