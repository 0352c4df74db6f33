#include "common/Json.h"

namespace Json {

QByteArray encode(const nlohmann::json &value)
{
    // A "/" can only occur inside a string (key or value), so escaping it in the whole text is exact.
    const std::string compact = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    QByteArray out;
    out.reserve(static_cast<qsizetype>(compact.size() + 8));
    for (const char c : compact) {
        if (c == '/')
            out.append("\\/");
        else
            out.append(c);
    }
    return out;
}

std::optional<nlohmann::json> parse(const QByteArray &bytes)
{
    nlohmann::json value = nlohmann::json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

} // namespace Json
