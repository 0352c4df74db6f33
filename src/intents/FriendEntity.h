#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// A friend of the user, identified by the handle exactly as the tool prints it (without "@"). Its query is
// FriendQuery.
struct FriendEntity {
    QString id;

    QString title() const { return u'@' + id; }
    // {"id", "title"}: how the action host hands the entity out.
    nlohmann::json toJson() const;

    friend bool operator==(const FriendEntity &, const FriendEntity &) = default;
};
