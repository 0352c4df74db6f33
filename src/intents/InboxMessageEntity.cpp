/*
 * Writes an inbox message as JSON, with the sender as title and the body as subtitle.
 */
#include "intents/InboxMessageEntity.h"

#include "common/Json.h"

nlohmann::json InboxMessageEntity::toJson() const
{
    return {{"id", Json::toStd(id)}, {"title", Json::toStd(title())}, {"subtitle", Json::toStd(subtitle())}};
}
