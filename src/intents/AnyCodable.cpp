/*
 * Converts between the JSON library's values and AnyCodable, which keeps integers and
 * floating-point numbers as separate alternatives. Reading walks the tree recursively with a depth
 * count, and writing recurses through a visitor with one overload per alternative. Both are all or
 * nothing: one element that fails makes the whole conversion nullopt. Numbers are normalised on
 * reading, so 7.0 comes back out as 7.
 */
#include "intents/AnyCodable.h"

#include "common/Json.h"

#include <cmath>
#include <limits>

namespace {

AnyCodable number(double value)
{
    // An integral number in range is an integer however it is spelt (7, 7.0, 7e0).
    constexpr double lowest = -9223372036854775808.0;
    // The upper bound is exclusive because 2^63 is exact as a double but one more than qint64 can
    // hold, and casting it would be undefined. The lower bound, -2^63, does fit. So 7.0 becomes
    // the integer 7, while 7.5 and 1e300 stay doubles.
    if (std::isfinite(value) && std::trunc(value) == value && value >= lowest && value < -lowest)
        return AnyCodable(static_cast<qint64>(value));
    return AnyCodable(value);
}

} // namespace

std::optional<AnyCodable> AnyCodable::fromJson(const nlohmann::json &json)
{
    return fromJson(json, 0);
}

// The outermost value has depth 0, and each array or object hands depth + 1 to its elements.
std::optional<AnyCodable> AnyCodable::fromJson(const nlohmann::json &json, int depth)
{
    using Type = nlohmann::json::value_t;
    switch (json.type()) {
    case Type::boolean:
        return AnyCodable(json.get<bool>());
    case Type::number_integer:
        return AnyCodable(json.get<qint64>());
    // The library keeps unsigned integers as a type of their own, so they are folded into qint64
    // where they fit: 9223372036854775807 stays an integer, 9223372036854775808 becomes a double.
    // Larger values may lose their low digits to rounding.
    case Type::number_unsigned: {
        const auto value = json.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return AnyCodable(static_cast<qint64>(value));
        return AnyCodable(static_cast<double>(value));
    }
    case Type::number_float:
        return number(json.get<double>());
    case Type::string:
        return AnyCodable(Json::toQt(json.get_ref<const std::string &>()));
    case Type::array:
    case Type::object: {
        // Only containers count against the limit, so Json::maximumDepth nested levels pass and
        // one more fails. A scalar inside the deepest allowed container is still read.
        if (depth >= Json::maximumDepth)
            return std::nullopt;
        if (json.is_array()) {
            Array array;
            array.reserve(static_cast<qsizetype>(json.size()));
            for (const nlohmann::json &element : json) {
                std::optional<AnyCodable> value = fromJson(element, depth + 1);
                if (!value)
                    return std::nullopt;
                array.append(std::move(*value));
            }
            return AnyCodable(std::move(array));
        }
        // QMap sorts by key, so the order of the members in the source is not kept.
        Object object;
        for (const auto &[key, element] : json.items()) {
            std::optional<AnyCodable> value = fromJson(element, depth + 1);
            if (!value)
                return std::nullopt;
            object.insert(Json::toQt(key), std::move(*value));
        }
        return AnyCodable(std::move(object));
    }
    // Binary and discarded values have no alternative here and are read as null, not as a failure.
    case Type::null:
    case Type::binary:
    case Type::discarded:
        break;
    }
    return AnyCodable();
}

std::optional<nlohmann::json> AnyCodable::toJson() const
{
    struct Encoder {
        std::optional<nlohmann::json> operator()(Null) const { return nlohmann::json(nullptr); }
        std::optional<nlohmann::json> operator()(bool value) const { return nlohmann::json(value); }
        std::optional<nlohmann::json> operator()(qint64 value) const { return nlohmann::json(value); }
        std::optional<nlohmann::json> operator()(double value) const
        {
            // Checked here because the JSON library would write an infinity or NaN as null without
            // reporting it.
            if (!std::isfinite(value))
                return std::nullopt;
            return nlohmann::json(value);
        }
        std::optional<nlohmann::json> operator()(const QString &value) const
        {
            return nlohmann::json(Json::toStd(value));
        }
        std::optional<nlohmann::json> operator()(const Array &array) const
        {
            nlohmann::json out = nlohmann::json::array();
            for (const AnyCodable &element : array) {
                std::optional<nlohmann::json> value = element.toJson();
                if (!value)
                    return std::nullopt;
                out.push_back(std::move(*value));
            }
            return out;
        }
        std::optional<nlohmann::json> operator()(const Object &object) const
        {
            nlohmann::json out = nlohmann::json::object();
            for (auto it = object.cbegin(); it != object.cend(); ++it) {
                std::optional<nlohmann::json> value = it.value().toJson();
                if (!value)
                    return std::nullopt;
                out[Json::toStd(it.key())] = std::move(*value);
            }
            return out;
        }
    };
    // The visitor needs an overload for every alternative of Value; adding an alternative without
    // one does not compile.
    return std::visit(Encoder{}, m_value);
}

std::optional<QByteArray> AnyCodable::encode() const
{
    const std::optional<nlohmann::json> json = toJson();
    if (!json)
        return std::nullopt;
    return Json::encode(*json);
}
