/*
 * Turns a message's JSON content into typed parts, a one-line preview and a lower-case search
 * text. All three rest on walkParts, which tries the "parts" array, then a "text" string, and
 * finally wraps the whole content as one data part, so a visitor receives at least one part. The
 * preview looks at the message type first and walks the parts only when the type belongs to no
 * known family. Values of the wrong JSON type are mostly treated as absent, not as errors.
 */
#include "state/ContentNormalizer.h"

#include "common/Text.h"

#include <QStringList>

#include <clocale>
#include <cstdlib>

namespace {

// The value under `key` when it is a JSON string (the empty string included), else none.
std::optional<QString> asString(const JSONValue &object, QStringView key)
{
    const JSONValue *value = object.find(key);
    if (!value || !value->isString())
        return std::nullopt;
    return value->toString();
}

// The value under `key` whatever its type; none only when the key is absent.
std::optional<JSONValue> anyValue(const JSONValue &object, QStringView key)
{
    // A JSON null counts as present here, so a null result stays distinct from a missing one.
    const JSONValue *value = object.find(key);
    if (!value)
        return std::nullopt;
    return *value;
}

// Created on first use and kept for the life of the process. It fixes the decimal point as '.'
// whatever locale the process has set.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

// A JSON number, or a string that is wholly one strtod number in the C locale (no leading white space,
// nothing after it).
std::optional<double> byteCount(const JSONValue &object)
{
    const JSONValue *value = object.find(u"bytes");
    if (!value)
        return std::nullopt;
    if (value->isNumber())
        return value->toDouble();
    if (!value->isString())
        return std::nullopt;
    const QByteArray text = value->toString().toUtf8();
    if (text.isEmpty())
        return std::nullopt;
    // strtod skips leading white space by itself, so it has to be refused beforehand.
    switch (text.front()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return std::nullopt;
    default:
        break;
    }
    char *end = nullptr;
    const double number = strtod_l(text.constData(), &end, cLocale());
    // The end pointer must reach the last byte: "1e3" gives 1000, while "12 KB" stops after "12"
    // and gives none. When nothing parses, the pointer stays at the start, which also differs
    // because the text is not empty.
    if (end != text.constData() + text.size())
        return std::nullopt;
    return number;
}

// Gives none only when "kind" is missing, not a string or empty. Other missing fields take a
// default or stay unset, so a recognised kind still yields a part.
std::optional<ContentPart> partFrom(const JSONValue &value)
{
    const JSONValue *kindValue = value.find(u"kind");
    if (!kindValue || !kindValue->isString())
        return std::nullopt;
    const QString kind = kindValue->toString();
    if (kind.isEmpty())
        return std::nullopt;

    // Kinds are compared exactly, case included: "Text" becomes an UnknownPart.
    if (kind == u"text")
        return TextPart{asString(value, u"text").value_or(QString())};
    if (kind == u"code")
        return CodePart{asString(value, u"code").value_or(QString()), asString(value, u"lang"),
                        asString(value, u"path")};
    if (kind == u"file")
        return FilePart{asString(value, u"name").value_or(QStringLiteral("file")), asString(value, u"mime"),
                        byteCount(value), asString(value, u"data")};
    if (kind == u"image")
        return ImagePart{asString(value, u"mime"), byteCount(value), asString(value, u"data"), asString(value, u"alt")};
    if (kind == u"data")
        return DataPart{anyValue(value, u"json").value_or(JSONValue()), asString(value, u"mime")};
    if (kind == u"tool_call")
        return ToolCallPart{asString(value, u"name").value_or(QString()), anyValue(value, u"args"),
                            asString(value, u"call_id")};
    if (kind == u"tool_result") {
        // Only a JSON true counts as success; a missing "ok" or the string "true" gives a failed
        // result.
        const JSONValue *ok = value.find(u"ok");
        return ToolResultPart{ok && ok->isBool() && ok->toBool(), asString(value, u"call_id"),
                              anyValue(value, u"result"), asString(value, u"error")};
    }
    // Keeps the whole element, so searchText can still find what an unrecognised part contains.
    return UnknownPart{kind, value};
}

// Hands the content's parts to `visit` in order until it returns true. Preview stops at the first part
// that shows something, so it never builds the whole list.
template<typename Visit>
void walkParts(const JSONValue &content, Visit visit)
{
    if (content.isNonEmptyObject()) {
        if (const JSONValue *list = content.find(u"parts"); list && list->isArray()) {
            // Tells a list with usable parts from one that is empty or wholly malformed. The
            // latter falls through to "text"; after one usable part, "text" is ignored.
            bool anyPart = false;
            for (const JSONValue &element : list->toArray()) {
                std::optional<ContentPart> part = partFrom(element);
                if (!part)
                    continue;
                anyPart = true;
                if (visit(*part))
                    return;
            }
            if (anyPart)
                return;
        }
        if (const JSONValue *text = content.find(u"text"); text && text->isString()) {
            visit(ContentPart(TextPart{text->toString()}));
            return;
        }
    }
    // Reached by non-objects, empty objects, and objects with neither usable parts nor a "text"
    // string.
    visit(ContentPart(DataPart{content, std::nullopt}));
}

// Merges the lambdas into one overload set for std::visit. A part type that no handler accepts
// fails to compile, so a new type has to be handled in both visits.
template<typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Lets Overloaded{...} deduce its handler types from the lambdas, which have no names to write
// out.
template<typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// What one part shows in the preview, if anything.
std::optional<QString> partPreview(const ContentPart &part)
{
    return std::visit(
        Overloaded{
            [](const TextPart &p) -> std::optional<QString> {
                // An empty text shows nothing, so the preview moves on to the next part.
                return p.text.isEmpty() ? std::nullopt : std::optional<QString>(p.text);
            },
            [](const CodePart &p) -> std::optional<QString> {
                return QStringLiteral("\u2039\u203A ") + p.path.value_or(QStringLiteral("code"));
            },
            [](const FilePart &p) -> std::optional<QString> { return QStringLiteral("\u25A3 ") + p.name; },
            [](const ImagePart &p) -> std::optional<QString> {
                return QStringLiteral("\u25A2 ") + p.alt.value_or(QStringLiteral("image"));
            },
            [](const DataPart &) -> std::optional<QString> { return std::nullopt; },
            [](const ToolCallPart &p) -> std::optional<QString> {
                return QStringLiteral("\u2699 ") + (p.name.isEmpty() ? QStringLiteral("tool call") : p.name);
            },
            [](const ToolResultPart &p) -> std::optional<QString> {
                return (p.ok ? QStringLiteral("\u2713 ") : QStringLiteral("\u2715 ")) + QStringLiteral("tool result");
            },
            [](const UnknownPart &) -> std::optional<QString> { return std::nullopt; },
        },
        part);
}

// The search texts of a content's parts, the pretty-printed ones within one bound.
class SearchTexts {
public:
    // The "data" of files and images is left out, as is an image's MIME type. Only pretty-printed
    // JSON counts towards the bound; the plain strings are added whole.
    void append(const ContentPart &part)
    {
        const auto optional = [this](const std::optional<QString> &text) {
            if (text)
                m_texts.append(*text);
        };
        std::visit(Overloaded{
                       [&](const TextPart &p) { m_texts.append(p.text); },
                       [&](const CodePart &p) {
                           m_texts.append(p.code);
                           optional(p.lang);
                           optional(p.path);
                       },
                       [&](const FilePart &p) {
                           m_texts.append(p.name);
                           optional(p.mime);
                       },
                       [&](const ImagePart &p) { optional(p.alt); },
                       [&](const DataPart &p) { appendPretty(p.json); },
                       [&](const ToolCallPart &p) {
                           m_texts.append(p.name);
                           if (p.args)
                               appendPretty(*p.args);
                       },
                       [&](const ToolResultPart &p) {
                           if (p.result)
                               appendPretty(*p.result);
                           optional(p.error);
                       },
                       [&](const UnknownPart &p) {
                           m_texts.append(p.kind);
                           appendPretty(p.raw);
                       },
                   },
                   part);
    }

    // Lower-cased once here, so a query has to be lower-cased as well to match.
    QString joined() const { return m_texts.join(u' ').toLower(); }

private:
    // Once the bound is reached no more is printed, so the work stays within it too.
    void appendPretty(const JSONValue &value)
    {
        if (m_prettyLength >= ContentNormalizer::searchTextMaximumPrettyLength)
            return;
        const QString text = value.pretty();
        // The 1 stands for the joining space, and the start at -1 cancels it for the first text:
        // lengths 10 and 5 count as 10, then 16.
        m_prettyLength += 1 + text.size();
        // With a bound of 20, lengths 10 and 15 count as 26, which is 6 over, so 9 code units of
        // the second are kept before the ellipsis. The check above guarantees that the excess is
        // never larger than the text.
        const qsizetype over = m_prettyLength - ContentNormalizer::searchTextMaximumPrettyLength;
        if (over <= 0) {
            m_texts.append(text);
            return;
        }
        m_texts.append(Text::leadingCodeUnits(text, text.size() - over) + Text::ellipsis);
        m_prettyLength = ContentNormalizer::searchTextMaximumPrettyLength;
    }

    QStringList m_texts;
    qsizetype m_prettyLength = -1; // of the pretty texts joined, each after a space but the first
};

} // namespace

namespace MessageTypeFamily {

// Matches prefixes without regard to case: "Agent.Task.Done" is a Task. An artifact type needs the
// dot, so plain "artifact" has no family.
std::optional<Family> of(const QString &type)
{
    const QString lower = type.toLower();
    if (lower.startsWith(u"agent.finding"))
        return Finding;
    if (lower.startsWith(u"agent.task"))
        return Task;
    if (lower.startsWith(u"artifact."))
        return Artifact;
    if (lower.startsWith(u"agent.discussion"))
        return Discussion;
    return std::nullopt;
}

} // namespace MessageTypeFamily

namespace ContentNormalizer {

// The order of the keys is their priority. Empty and non-string values are passed over: with title
// "" and name "x", asking for title then name gives "x".
std::optional<QString> firstNonEmpty(const JSONValue &content, std::initializer_list<QStringView> keys)
{
    if (!content.isNonEmptyObject())
        return std::nullopt;
    for (const QStringView key : keys) {
        const JSONValue *value = content.find(key);
        if (value && value->isString() && !value->toString().isEmpty())
            return value->toString();
    }
    return std::nullopt;
}

// The list is never empty, since walkParts falls back to a data part.
QList<ContentPart> parts(const JSONValue &content)
{
    QList<ContentPart> result;
    walkParts(content, [&result](const ContentPart &part) {
        result.append(part);
        return false;
    });
    return result;
}

// A known family decides the preview alone, using its fixed word when no key has a usable string;
// the parts are then not looked at.
QString preview(const QString &type, const JSONValue &content)
{
    if (const std::optional<MessageTypeFamily::Family> family = MessageTypeFamily::of(type)) {
        switch (*family) {
        case MessageTypeFamily::Finding:
            return QStringLiteral("\u26A0 ") +
                   firstNonEmpty(content, {u"title", u"name"}).value_or(QStringLiteral("Finding"));
        case MessageTypeFamily::Task:
            return QStringLiteral("\u2611 ") +
                   firstNonEmpty(content, {u"name", u"task", u"title"}).value_or(QStringLiteral("Task"));
        case MessageTypeFamily::Artifact:
            return QStringLiteral("\u25A3 ") +
                   firstNonEmpty(content, {u"name", u"filename", u"file"}).value_or(QStringLiteral("Artifact"));
        case MessageTypeFamily::Discussion:
            return firstNonEmpty(content, {u"text", u"message", u"content"}).value_or(QStringLiteral("Discussion"));
        }
    }
    // Overwritten by each visited part until one shows something: an empty text followed by a tool
    // call named "grep" gives the gear mark and "grep".
    std::optional<QString> shown;
    walkParts(content, [&shown](const ContentPart &part) {
        shown = partPreview(part);
        return shown.has_value();
    });
    // Reached when no part shows anything, as with content made only of data or unknown parts.
    return shown.value_or(QStringLiteral("{ } structured data"));
}

QString searchText(const JSONValue &content)
{
    SearchTexts texts;
    walkParts(content, [&texts](const ContentPart &part) {
        texts.append(part);
        // Returning false keeps the walk going, so every part contributes to the search text.
        return false;
    });
    return texts.joined();
}

} // namespace ContentNormalizer
