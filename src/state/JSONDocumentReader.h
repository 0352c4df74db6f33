#pragma once

#include "state/JSONValue.h"

#include <QByteArray>
#include <QString>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

// Reads one JSON text, the state document or a message's content. simdjson parses it, several times faster
// than nlohmann, and a reader of records takes the values where they lie in simdjson's document. Every
// text that simdjson accepts nlohmann reads the same, but simdjson refuses a few that nlohmann accepts (an
// integer beyond 64 bits; a NUL byte, where nlohmann stops reading as at the end): a text it refuses goes
// to nlohmann, the strict reference, and is read from the JSONValue tree built from nlohmann's answer.
//
// A reader of records is written once for both kinds of value, DomValue and TreeValue. A value tells its
// kind; gives its text, or for a text that repeats through the document one string shared by its copies;
// looks up several keys of an object at once, each as the last member of that key, nullopt when there is
// none; walks an array's elements until one is refused; and becomes a JSONValue.
class JSONDocumentReader {
public:
    class DomValue;
    class TreeValue;

    // What becomes of a value nested deeper than JSONValue::maximumDepth.
    enum class DeepValues {
        failTheText,
        // Inside a message's content (the value under "content" of an element of the state document's
        // "messages") such a value reads as null, as a value that no reading rule accepts; elsewhere it
        // fails the text.
        nullInMessageContent,
    };

    explicit JSONDocumentReader(DeepValues deepValues = DeepValues::failTheText)
        : m_deepValues(deepValues)
    {
    }

    // `read` applied to the root of the text, as a DomValue or a TreeValue; nullopt when the bytes are not
    // exactly one JSON value or nest too deeply (above).
    template<typename Read>
    auto read(const QByteArray &bytes, Read read) -> decltype(read(std::declval<const TreeValue &>()));

private:
    class NlohmannBuilder;

    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    // Drops a leading byte order mark, as Qt's UTF-8 decoder does.
    static QString fromUtf8(std::string_view text)
    {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }

    // The root of the text; nullopt when simdjson refuses it. The value lives as long as the reader.
    std::optional<DomValue> parse(const QByteArray &bytes);
    // A text simdjson refused (a deep one among them), as nlohmann reads it; nullopt when it is not JSON
    // or nests too deeply.
    std::optional<JSONValue> readWithNlohmann(const QByteArray &bytes) const;
    // Each container becomes one allocation, and repeated keys share one string.
    JSONValue tree(simdjson::dom::element element);
    // Keys and texts that recur share one string.
    QString shared(std::string_view text);

    // FNV-1a: the texts are short, and std::hash costs more than the lookup saves.
    struct TextHash {
        std::size_t operator()(std::string_view text) const
        {
            std::uint64_t hash = 14695981039346656037ull;
            for (const char byte : text)
                hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
            return static_cast<std::size_t>(hash);
        }
    };

    const DeepValues m_deepValues;
    simdjson::dom::parser m_parser;
    std::vector<JSONValue::Member> m_members; // of every object being read, in order
    std::vector<JSONValue> m_elements;        // of every array being read, in order
    // Its keys point into the parser's strings, which live as long as the reader.
    std::unordered_map<std::string_view, QString, TextHash> m_shared;
};

// A value of simdjson's document.
class JSONDocumentReader::DomValue {
public:
    DomValue(JSONDocumentReader &reader, simdjson::dom::element element)
        : m_reader(&reader)
        , m_element(element)
    {
    }

    bool isNull() const { return m_element.type() == simdjson::dom::element_type::NULL_VALUE; }
    bool isString() const { return m_element.type() == simdjson::dom::element_type::STRING; }
    bool isObject() const { return m_element.type() == simdjson::dom::element_type::OBJECT; }
    bool isArray() const { return m_element.type() == simdjson::dom::element_type::ARRAY; }
    QString text() const { return fromUtf8(m_element.get_string().value_unsafe()); }
    QString sharedText() const { return m_reader->shared(m_element.get_string().value_unsafe()); }

    // In one pass over the members, each later one replacing an earlier one of the same key.
    template<std::size_t N>
    std::array<std::optional<DomValue>, N> members(const std::array<std::u16string_view, N> &names) const
    {
        std::array<std::optional<DomValue>, N> found;
        const simdjson::dom::object object = m_element.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair member : object) {
            const std::string_view key = keyText(member.key);
            const auto name = std::ranges::find_if(names, [key](std::u16string_view n) { return isName(key, n); });
            if (name != names.end())
                found[static_cast<std::size_t>(name - names.begin())].emplace(*m_reader, member.value);
        }
        return found;
    }

    std::size_t size() const { return m_element.get_array().value_unsafe().size(); }

    template<typename Visit>
    bool everyElement(Visit visit) const
    {
        const simdjson::dom::array array = m_element.get_array().value_unsafe();
        for (const simdjson::dom::element element : array) {
            if (!visit(DomValue(*m_reader, element)))
                return false;
        }
        return true;
    }

    JSONValue tree() const { return m_reader->tree(m_element); }

private:
    // The key as its text reads: Qt's UTF-8 decoder drops a leading byte order mark.
    static std::string_view keyText(std::string_view key)
    {
        if (key.starts_with(byteOrderMark))
            key.remove_prefix(byteOrderMark.size());
        return key;
    }

    // Whether the UTF-8 `key` is the ASCII `name`: a byte of a multi-byte sequence never equals an ASCII
    // code unit.
    static bool isName(std::string_view key, std::u16string_view name)
    {
        return std::ranges::equal(key, name,
                                  [](char byte, char16_t unit) { return static_cast<unsigned char>(byte) == unit; });
    }

    JSONDocumentReader *m_reader;
    simdjson::dom::element m_element;
};

// A value of a JSONValue tree.
class JSONDocumentReader::TreeValue {
public:
    explicit TreeValue(const JSONValue &value)
        : m_value(&value)
    {
    }

    bool isNull() const { return m_value->isNull(); }
    bool isString() const { return m_value->isString(); }
    bool isObject() const { return m_value->isObject(); }
    bool isArray() const { return m_value->isArray(); }
    QString text() const { return m_value->toString(); }
    QString sharedText() const { return m_value->toString(); } // the tree's strings are shared already

    template<std::size_t N>
    std::array<std::optional<TreeValue>, N> members(const std::array<std::u16string_view, N> &names) const
    {
        std::array<std::optional<TreeValue>, N> found;
        for (std::size_t i = 0; i < N; ++i) {
            if (const JSONValue *member = m_value->find(QStringView(names[i].data(), names[i].size())))
                found[i].emplace(*member);
        }
        return found;
    }

    std::size_t size() const { return m_value->toArray().size(); }

    template<typename Visit>
    bool everyElement(Visit visit) const
    {
        return std::ranges::all_of(m_value->toArray(),
                                   [&](const JSONValue &element) { return visit(TreeValue(element)); });
    }

    JSONValue tree() const { return *m_value; }

private:
    const JSONValue *m_value;
};

inline QString JSONDocumentReader::shared(std::string_view text)
{
    if (const auto it = m_shared.find(text); it != m_shared.end())
        return it->second;
    QString string = fromUtf8(text);
    // Bounded, so a document of ever new texts cannot grow the cache without end.
    if (m_shared.size() < 4096)
        m_shared.emplace(text, string);
    return string;
}

template<typename Read>
auto JSONDocumentReader::read(const QByteArray &bytes, Read read) -> decltype(read(std::declval<const TreeValue &>()))
{
    // nlohmann's reader takes a NUL for the end of its input and would accept whatever follows it.
    if (bytes.contains('\0'))
        return std::nullopt;
    if (const std::optional<DomValue> root = parse(bytes))
        return read(*root);
    const std::optional<JSONValue> tree = readWithNlohmann(bytes);
    if (!tree)
        return std::nullopt;
    return read(TreeValue(*tree));
}
