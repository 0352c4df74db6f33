#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

// JSON helpers shared by every encoder and decoder of outside data.
namespace Json {

// Compact JSON as the peers expect it: no insignificant white space, non-ASCII as raw UTF-8, and every
// "/" written as "\/".
QByteArray encode(const nlohmann::json &value);

// Containers nested deeper than this make a text unreadable, for every reader of outside JSON.
inline constexpr int maximumDepth = 512;

// Parses one JSON document; nullopt for anything that is not exactly one valid document (a NUL anywhere
// and anything but white space after the value included) or that nests deeper than `maximumDepth`.
std::optional<nlohmann::json> parse(const QByteArray &bytes);

inline std::string toStd(const QString &text)
{
    return text.toStdString();
}
inline QString toQt(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace Json
