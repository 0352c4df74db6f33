/*
 * Writes a friend as JSON with the title derived from the id: "ann" gives "@ann".
 */
#include "intents/FriendEntity.h"

#include "common/Json.h"

nlohmann::json FriendEntity::toJson() const
{
    return {{"id", Json::toStd(id)}, {"title", Json::toStd(title())}};
}
