#include "state/JSONDocumentReader.h"

#include <nlohmann/json.hpp>

#include <span>

namespace {

using NlohmannJson = nlohmann::json;

} // namespace

// Builds a JSONValue straight from nlohmann's parser events, without an intermediate nlohmann tree: each
// container becomes one allocation, and repeated keys share one string. Reads the texts that simdjson
// refuses. nlohmann's parser keeps its own stack rather than recursing, so a text of any depth is read
// through: where deep values read as null, the containers past the bound are passed over, counted only.
class JSONDocumentReader::NlohmannBuilder {
public:
    explicit NlohmannBuilder(DeepValues deepValues)
        : m_deepValues(deepValues)
    {
    }

    bool null() { return add(JSONValue()); }
    bool boolean(bool value) { return add(JSONValue::fromBool(value)); }
    bool number_integer(NlohmannJson::number_integer_t value)
    {
        return add(JSONValue::fromNumber(static_cast<double>(value)));
    }
    bool number_unsigned(NlohmannJson::number_unsigned_t value)
    {
        return add(JSONValue::fromNumber(static_cast<double>(value)));
    }
    bool number_float(NlohmannJson::number_float_t value, const NlohmannJson::string_t &)
    {
        return add(JSONValue::fromNumber(value));
    }
    bool string(NlohmannJson::string_t &value) { return m_passing > 0 || add(JSONValue::fromString(fromUtf8(value))); }
    bool binary(NlohmannJson::binary_t &) { return false; }
    bool start_object(std::size_t) { return open(true); }
    bool key(NlohmannJson::string_t &value)
    {
        if (m_passing == 0)
            m_members.emplace_back(internedKey(value), JSONValue());
        return true;
    }
    bool end_object()
    {
        if (m_passing > 0)
            return passOver();
        const std::size_t first = close();
        JSONValue object = JSONValue::objectFrom(std::span<JSONValue::Member>(m_members).subspan(first));
        m_members.resize(first);
        return add(std::move(object));
    }
    bool start_array(std::size_t) { return open(false); }
    bool end_array()
    {
        if (m_passing > 0)
            return passOver();
        const std::size_t first = close();
        JSONValue array = JSONValue::arrayFrom(std::span<JSONValue>(m_elements).subspan(first));
        m_elements.resize(first);
        return add(std::move(array));
    }
    template<typename Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &)
    {
        return false;
    }

    static std::optional<JSONValue> parse(const QByteArray &bytes, DeepValues deepValues)
    {
        NlohmannBuilder builder(deepValues);
        if (!NlohmannJson::sax_parse(bytes.cbegin(), bytes.cend(), &builder))
            return std::nullopt;
        return std::move(builder.m_root);
    }

private:
    // Where a container stands in the state document, as far as the depth rule cares.
    enum class Place { root, messageList, message, content, other };
    struct Frame {
        bool object;
        std::size_t first; // of its members or elements on their stack
        Place place;
    };

    // The place of a container opened now, an object or an array: under the current key of the innermost
    // open object, or as the next element of the innermost open array.
    Place placeOfNext(bool object) const
    {
        if (m_frames.empty())
            return Place::root;
        const Frame &parent = m_frames.back();
        const auto underKey = [&](QStringView key) { return parent.object && m_members.back().first == key; };
        switch (parent.place) {
        case Place::root:
            return !object && underKey(u"messages") ? Place::messageList : Place::other;
        case Place::messageList:
            return object ? Place::message : Place::other;
        case Place::message:
            return underKey(u"content") ? Place::content : Place::other;
        case Place::content:
            return Place::content;
        case Place::other:
            break;
        }
        return Place::other;
    }

    bool open(bool object)
    {
        if (m_passing > 0) {
            ++m_passing;
            return true;
        }
        const Place place = m_deepValues == DeepValues::nullInMessageContent ? placeOfNext(object) : Place::other;
        if (m_frames.size() >= static_cast<std::size_t>(JSONValue::maximumDepth)) {
            if (place != Place::content)
                return false;
            m_passing = 1; // this container and all it holds read as null
            return true;
        }
        m_frames.push_back({object, object ? m_members.size() : m_elements.size(), place});
        return true;
    }
    std::size_t close()
    {
        const std::size_t first = m_frames.back().first;
        m_frames.pop_back();
        return first;
    }
    // The end of a container being passed over; the outermost one becomes null.
    bool passOver() { return --m_passing > 0 || add(JSONValue()); }
    bool add(JSONValue value)
    {
        if (m_passing > 0)
            return true;
        if (m_frames.empty())
            m_root = std::move(value);
        else if (m_frames.back().object)
            m_members.back().second = std::move(value);
        else
            m_elements.push_back(std::move(value));
        return true;
    }
    QString internedKey(const std::string &key)
    {
        if (const auto it = m_keyCache.find(key); it != m_keyCache.end())
            return it->second;
        QString text = fromUtf8(key);
        // Bounded, so a document of ever new keys cannot grow the cache without end.
        if (m_keyCache.size() < 1024)
            m_keyCache.emplace(key, text);
        return text;
    }

    const DeepValues m_deepValues;
    std::vector<Frame> m_frames;
    std::vector<JSONValue::Member> m_members; // of every open object, in order; a key waits here for its value
    std::vector<JSONValue> m_elements;        // of every open array, in order
    std::unordered_map<std::string, QString> m_keyCache;
    std::optional<JSONValue> m_root;
    std::size_t m_passing = 0; // how deep inside a container that is passed over
};

std::optional<JSONDocumentReader::DomValue> JSONDocumentReader::parse(const QByteArray &bytes)
{
    std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // nlohmann skips one byte order mark; simdjson leaves that to its caller.
    if (text.starts_with(byteOrderMark))
        text.remove_prefix(byteOrderMark.size());
    simdjson::dom::element root;
    // Copies the text into a buffer of its own, padded as simdjson needs.
    if (m_parser.allocate(text.size(), static_cast<std::size_t>(JSONValue::maximumDepth)) != simdjson::SUCCESS ||
        m_parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    // The root points into the parser's buffers, as do the keys of m_shared. Another parse on this
    // reader would reuse those buffers, so take a fresh reader for each text.
    return DomValue(*this, root);
}

std::optional<JSONValue> JSONDocumentReader::readWithNlohmann(const QByteArray &bytes) const
{
    return NlohmannBuilder::parse(bytes, m_deepValues);
}

// Calls itself for each nested value; the depth given to the parser in parse() also limits this
// recursion.
JSONValue JSONDocumentReader::tree(simdjson::dom::element element)
{
    switch (element.type()) {
    case simdjson::dom::element_type::OBJECT: {
        const std::size_t first = m_members.size();
        const simdjson::dom::object object = element.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair member : object) {
            QString key = shared(member.key);
            // The child is finished before its entry is pushed. Children use the same stack and
            // clear their part of it, so this object's members stay side by side from first on.
            JSONValue value = tree(member.value);
            m_members.emplace_back(std::move(key), std::move(value));
        }
        // The span is taken only after the loop, because pushing may move the vector's storage.
        JSONValue value = JSONValue::objectFrom(std::span<JSONValue::Member>(m_members).subspan(first));
        m_members.resize(first);
        return value;
    }
    case simdjson::dom::element_type::ARRAY: {
        const std::size_t first = m_elements.size();
        const simdjson::dom::array array = element.get_array().value_unsafe();
        for (const simdjson::dom::element child : array) {
            JSONValue value = tree(child);
            m_elements.push_back(std::move(value));
        }
        JSONValue value = JSONValue::arrayFrom(std::span<JSONValue>(m_elements).subspan(first));
        m_elements.resize(first);
        return value;
    }
    case simdjson::dom::element_type::INT64:
        return JSONValue::fromNumber(static_cast<double>(element.get_int64().value_unsafe()));
    case simdjson::dom::element_type::UINT64:
        return JSONValue::fromNumber(static_cast<double>(element.get_uint64().value_unsafe()));
    case simdjson::dom::element_type::DOUBLE:
        return JSONValue::fromNumber(element.get_double().value_unsafe());
    case simdjson::dom::element_type::STRING:
        // Only keys go through shared(); a string value gets a QString of its own.
        return JSONValue::fromString(fromUtf8(element.get_string().value_unsafe()));
    case simdjson::dom::element_type::BOOL:
        return JSONValue::fromBool(element.get_bool().value_unsafe());
    case simdjson::dom::element_type::NULL_VALUE:
        break;
    }
    return {};
}
