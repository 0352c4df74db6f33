#include "alerts/CommunicationNotification.h"

#include "alerts/MonogramAvatar.h"
#include "app/Log.h"

#include <QImage>

namespace CommunicationNotification {

std::optional<NotificationRequest> enrich(const NotificationRequest &banner, const QString &sender,
                                          const QStringList &serverCapabilities)
{
    if (!serverCapabilities.contains(QStringLiteral("icon-static"))
        && !serverCapabilities.contains(QStringLiteral("icon-multi"))) {
        Log::notify().info(QStringLiteral("comms-notif: updating(from:) unavailable (the notification server "
                                          "shows no images) — plain banner"));
        return std::nullopt;
    }

    // The desktop keeps no record of whom the user talks to, so there is nothing to donate the message to.
    NotificationRequest enriched = banner;
    enriched.hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    if (const QImage monogram = MonogramAvatar::image(sender); !monogram.isNull())
        enriched.hints.insert(QStringLiteral("image-data"),
                              QVariant::fromValue(NotificationImage::fromImage(monogram)));
    Log::notify().info(QStringLiteral("comms-notif: enriched banner from @") + sender);
    return enriched;
}

} // namespace CommunicationNotification
