/*
 * Writes a pending request as JSON, its title being the id with "@" in front.
 */
#include "intents/FriendRequestEntity.h"

#include "common/Json.h"

nlohmann::json FriendRequestEntity::toJson() const
{
    return {{"id", Json::toStd(id)}, {"title", Json::toStd(title())}};
}
