/*
 * Writes the display names as JSON; both arms of the suffix's conditional are nlohmann::json
 * because the operator needs one common type.
 */
#include "intents/EntityTypeDisplay.h"

#include "common/Json.h"

nlohmann::json EntityTypeDisplay::toJson() const
{
    return {{"type", Json::toStd(type)},
            {"name", Json::toStd(name)},
            {"countSuffix", countSuffix ? nlohmann::json(Json::toStd(*countSuffix)) : nlohmann::json(nullptr)}};
}
