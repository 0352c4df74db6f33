#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// A person whose friend request to the user is pending, identified by their handle. Its query is
// FriendRequestQuery.
struct FriendRequestEntity {
    QString id;

    QString title() const { return u'@' + id; }
    nlohmann::json toJson() const;

    friend bool operator==(const FriendRequestEntity &, const FriendRequestEntity &) = default;
};
