#pragma once

#include <QString>

#include <optional>

// The delivery-status line under a sent message: what the server's status word shows as.
namespace DeliveryStatus {

// A symbol (one of our icons) or, without one, a short glyph, and the status in words.
struct Badge {
    std::optional<QString> symbol;
    std::optional<QString> glyph;
    QString label;
    friend bool operator==(const Badge &, const Badge &) = default;
};

// The badge of a status word, compared exactly; none for an absent, empty or unknown status.
std::optional<Badge> badge(const std::optional<QString> &status);

} // namespace DeliveryStatus
