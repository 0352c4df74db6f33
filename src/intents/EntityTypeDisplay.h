#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// How a front names a kind of entity: by its name, and a count of them by the count followed by
// `countSuffix` ("3 位好友"), where the kind has such a form.
struct EntityTypeDisplay {
    QString type;
    QString name;
    std::optional<QString> countSuffix;

    // {"type", "name", "countSuffix"}, the suffix null where there is none.
    nlohmann::json toJson() const;
};
