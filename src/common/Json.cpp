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
    // nlohmann's reader takes a NUL for the end of its input and would accept whatever follows it.
    if (bytes.contains('\0'))
        return std::nullopt;
    bool tooDeep = false;
    const nlohmann::json::parser_callback_t refuseDeep = [&tooDeep](int depth, nlohmann::json::parse_event_t event,
                                                                    nlohmann::json &) {
        const bool opens =
            event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
        if (opens && depth >= maximumDepth)
            tooDeep = true;
        return !tooDeep;
    };
    nlohmann::json value = nlohmann::json::parse(bytes.cbegin(), bytes.cend(), refuseDeep, false);
    if (tooDeep || value.is_discarded())
        return std::nullopt;
    return value;
}

} // namespace Json
