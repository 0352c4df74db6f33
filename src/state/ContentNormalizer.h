#pragma once

#include "state/JSONValue.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>
#include <variant>

// The typed parts of a message's content, as the message bubble draws them one by one.
struct TextPart {
    QString text;
};
struct CodePart {
    QString code;
    std::optional<QString> lang;
    std::optional<QString> path;
};
struct FilePart {
    QString name;
    std::optional<QString> mime;
    std::optional<double> bytes;
    std::optional<QString> dataBase64; // as received, never decoded
};
struct ImagePart {
    std::optional<QString> mime;
    std::optional<double> bytes;
    std::optional<QString> dataBase64; // as received, never decoded
    std::optional<QString> alt;
};
struct DataPart {
    JSONValue json;
    std::optional<QString> mime;
};
struct ToolCallPart {
    QString name;
    std::optional<JSONValue> args; // a JSON null here is a present null
    std::optional<QString> callId;
};
struct ToolResultPart {
    bool ok = false;
    std::optional<QString> callId;
    std::optional<JSONValue> result;
    std::optional<QString> error;
};
// A part of a kind this application does not know; `raw` is the whole part object, "kind" included.
struct UnknownPart {
    QString kind;
    JSONValue raw;
};
using ContentPart =
    std::variant<TextPart, CodePart, FilePart, ImagePart, DataPart, ToolCallPart, ToolResultPart, UnknownPart>;

// The four kinds of message whose type changes the preview and adds a header to the bubble.
namespace MessageTypeFamily {

enum Family { Finding, Task, Artifact, Discussion };

// By case-insensitive prefix: "agent.finding", "agent.task", "artifact.", "agent.discussion"; none else.
std::optional<Family> of(const QString &type);

} // namespace MessageTypeFamily

// Reads the free-form content of a message: its parts, its one-line preview and its search text.
// Every input has a result; nothing fails or is logged.
namespace ContentNormalizer {

// The content's "parts" that read, else its string "text", else one data part holding the whole
// content. Never empty.
QList<ContentPart> parts(const JSONValue &content);
// The sidebar's one-line text: from the family's title keys when the type has a family, else from the
// first part that has something to show; "{ } structured data" when nothing has.
QString preview(const QString &type, const JSONValue &content);
// The searchable texts of all parts, joined with single spaces and lower-cased. The texts of text, code,
// file, image and tool parts are whole; the pretty-printed JSON of the others (whose indentation can make
// it far longer than the content) takes at most `searchTextMaximumPrettyLength` UTF-16 code units in all,
// spaces between them counted, and is cut there with "…".
QString searchText(const JSONValue &content);
inline constexpr qsizetype searchTextMaximumPrettyLength = 65536;
// The first of `keys` whose value is a string of at least one character, in a non-empty object; the
// reading of a family's title keys.
std::optional<QString> firstNonEmpty(const JSONValue &content, std::initializer_list<QStringView> keys);

} // namespace ContentNormalizer
