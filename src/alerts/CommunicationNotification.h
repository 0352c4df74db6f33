#pragma once

#include "platform/NotificationService.h"

#include <QString>
#include <QStringList>

#include <optional>

// Turns a plain banner into a message from a person: the sender's monogram and the instant-message category.
namespace CommunicationNotification {

// A copy of `banner` shown as a message from `sender`, or nothing when the server shows no images (then
// the caller posts `banner` as it is). `banner` is not changed.
std::optional<NotificationRequest> enrich(const NotificationRequest &banner, const QString &sender,
                                          const QStringList &serverCapabilities);

} // namespace CommunicationNotification
