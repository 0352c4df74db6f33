/*
 * Works out where the notifier socket lives and converts the frames that travel over it from and
 * to JSON. Incoming bytes pass through the typed readers, which reject a frame as a whole on the
 * first bad key; outgoing frames are built as JSON objects and share one helper for the optional
 * msgId.
 */
#include "ipc/IPCContract.h"

#include "common/Json.h"

#include <QDir>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace IPCPath {

namespace {

QString homeDirectory()
{
    // HOME is used unchanged when present, even when empty.
    if (qEnvironmentVariableIsSet("HOME"))
        return qEnvironmentVariable("HOME");
    // The user database is asked only when HOME is not set; QDir is the last resort when it has no
    // entry.
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir)
        return QString::fromLocal8Bit(entry->pw_dir);
    return QDir::homePath();
}

} // namespace

QString socketPath()
{
    // An empty QUILLMOTE_HOME counts as unset, unlike an empty HOME, which would give
    // "/.quillmote/notifier.sock".
    const QString home = qEnvironmentVariable("QUILLMOTE_HOME");
    if (!home.isEmpty())
        return home + QStringLiteral("/notifier.sock");
    return homeDirectory() + QStringLiteral("/.quillmote") + QStringLiteral("/notifier.sock");
}

} // namespace IPCPath

namespace {

using nlohmann::json;

// Reads a required string; false when it is missing, null or not a string.
bool readRequired(const json &object, const char *key, QString &out)
{
    const auto it = object.find(key);
    // is_string() is false for JSON null too, so null fails like a missing key.
    if (it == object.end() || !it->is_string())
        return false;
    out = Json::toQt(it->get_ref<const std::string &>());
    return true;
}

// Reads an optional value of `is` type; false only when present, not null and of another type.
template<typename T, typename Is, typename Get>
bool readOptional(const json &object, const char *key, std::optional<T> &out, Is is, Get get)
{
    const auto it = object.find(key);
    // Missing and null both leave `out` untouched, so the field stays nullopt.
    if (it == object.end() || it->is_null())
        return true;
    if (!is(*it))
        return false;
    out = get(*it);
    return true;
}

bool readOptionalString(const json &object, const char *key, std::optional<QString> &out)
{
    return readOptional(
        object, key, out, [](const json &v) { return v.is_string(); },
        [](const json &v) { return Json::toQt(v.get_ref<const std::string &>()); });
}

bool readOptionalBool(const json &object, const char *key, std::optional<bool> &out)
{
    return readOptional(
        object, key, out, [](const json &v) { return v.is_boolean(); }, [](const json &v) { return v.get<bool>(); });
}

json withMsgId(json object, const std::optional<QString> &msgId)
{
    // Without an id the key is left out rather than written as null.
    if (msgId)
        object["msgId"] = Json::toStd(*msgId);
    return object;
}

} // namespace

std::optional<NotifyFrame> NotifyFrame::decode(const QByteArray &bytes)
{
    const auto parsed = Json::parse(bytes);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const json &object = *parsed;
    NotifyFrame frame;
    // Stops at the first key that fails; the partly filled frame is then discarded. Keys not read
    // here are ignored.
    const bool ok =
        readRequired(object, "type", frame.type) && readRequired(object, "sender", frame.sender) &&
        readOptionalString(object, "title", frame.title) && readRequired(object, "body", frame.body) &&
        readOptionalString(object, "msgId", frame.msgId) && readOptionalBool(object, "focused", frame.focused) &&
        readOptionalBool(object, "hasCode", frame.hasCode) && readOptionalString(object, "codeText", frame.codeText);
    if (!ok)
        return std::nullopt;
    return frame;
}

QString NotifyFrame::displayTitle() const
{
    // Only an absent title falls back to the sender: a title that is present but empty is returned
    // empty.
    return title.value_or(QStringLiteral("@") + sender);
}

QByteArray ReplyFrame::encode() const
{
    // Each inner pair starts with a string, so nlohmann::json turns the braces into an object, not
    // an array.
    return Json::encode(
        withMsgId({{"type", Json::toStd(type)}, {"sender", Json::toStd(sender)}, {"text", Json::toStd(text)}}, msgId));
}

QByteArray FillFrame::encode() const
{
    return Json::encode(withMsgId({{"type", Json::toStd(type)}, {"text", Json::toStd(text)}}, msgId));
}

RecentItem RecentItem::make(const QString &sender, const QString &title, const QString &body, const QDateTime &at)
{
    // The id is the 36-character hyphenated form in upper case; the final false marks the entry
    // unread.
    return RecentItem{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), sender, title, body, at, false};
}
