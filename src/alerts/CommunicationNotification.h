#pragma once

#include "platform/NotificationService.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

// Turns a plain banner into a message from a person: the sender's monogram and the instant-message category.
namespace CommunicationNotification {

// How many senders' monograms (by their initials) are kept drawn.
inline constexpr std::size_t cachedMonograms = 64;

// A copy of `banner` shown as a message from `sender`, or nothing when the server shows no images or no
// server answered (`serverCapabilities` unset): then the caller posts `banner` as it is. `banner` is not
// changed.
std::optional<NotificationRequest> enrich(const NotificationRequest &banner, const QString &sender,
                                          const std::optional<QStringList> &serverCapabilities);

} // namespace CommunicationNotification
