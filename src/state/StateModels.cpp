#include "state/StateModels.h"

#include "common/Text.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace {

using NlohmannJson = nlohmann::json;

// UTF-16 code-unit order, inline: keys are short and compared often while decoding.
bool keyLess(QStringView a, QStringView b)
{
    return std::u16string_view(a.utf16(), static_cast<std::size_t>(a.size())) <
           std::u16string_view(b.utf16(), static_cast<std::size_t>(b.size()));
}

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Drops a leading byte order mark, as Qt's UTF-8 decoder does.
QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Builds a JSONValue straight from nlohmann's parser events, without an intermediate nlohmann tree: each
// container becomes one allocation, and repeated keys share one string. Reads the texts that simdjson
// refuses (see DomReader).
class JSONValue::Builder {
public:
    bool null() { return add(JSONValue()); }
    bool boolean(bool value) { return add(fromBool(value)); }
    bool number_integer(NlohmannJson::number_integer_t value)
    {
        return add(fromNumber(static_cast<double>(value)));
    }
    bool number_unsigned(NlohmannJson::number_unsigned_t value)
    {
        return add(fromNumber(static_cast<double>(value)));
    }
    bool number_float(NlohmannJson::number_float_t value, const NlohmannJson::string_t &)
    {
        return add(fromNumber(value));
    }
    bool string(NlohmannJson::string_t &value) { return add(fromString(fromUtf8(value))); }
    bool binary(NlohmannJson::binary_t &) { return false; }
    bool start_object(std::size_t) { return open(true); }
    bool key(NlohmannJson::string_t &value)
    {
        m_members.emplace_back(internedKey(value), JSONValue());
        return true;
    }
    bool end_object()
    {
        const std::size_t first = close();
        JSONValue object = objectFrom(std::span<Member>(m_members).subspan(first));
        m_members.resize(first);
        return add(std::move(object));
    }
    bool start_array(std::size_t) { return open(false); }
    bool end_array()
    {
        const std::size_t first = close();
        JSONValue array = arrayFrom(std::span<JSONValue>(m_elements).subspan(first));
        m_elements.resize(first);
        return add(std::move(array));
    }
    template<typename Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &)
    {
        return false;
    }

    static std::optional<JSONValue> parse(const QByteArray &bytes)
    {
        Builder builder;
        if (!NlohmannJson::sax_parse(bytes.cbegin(), bytes.cend(), &builder))
            return std::nullopt;
        return std::move(builder.m_root);
    }

private:
    struct Frame {
        bool object;
        std::size_t first; // of its members or elements on their stack
    };

    bool open(bool object)
    {
        if (m_frames.size() >= static_cast<std::size_t>(maximumDepth))
            return false;
        m_frames.push_back({object, object ? m_members.size() : m_elements.size()});
        return true;
    }
    std::size_t close()
    {
        const std::size_t first = m_frames.back().first;
        m_frames.pop_back();
        return first;
    }
    bool add(JSONValue value)
    {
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

    std::vector<Frame> m_frames;
    std::vector<Member> m_members;     // of every open object, in order; a key waits here for its value
    std::vector<JSONValue> m_elements; // of every open array, in order
    std::unordered_map<std::string, QString> m_keyCache;
    std::optional<JSONValue> m_root;
};

// Parses with simdjson, several times faster than nlohmann, and reads its document. Every text that
// simdjson accepts nlohmann reads the same, but simdjson refuses a few that nlohmann accepts (an integer
// beyond 64 bits; a NUL byte, where nlohmann stops reading as at the end): a text it refuses goes to the
// Builder, which decides as before.
class JSONValue::DomReader {
public:
    // A value of the document being read, for the document's reading rules (see TreeValue).
    class Value {
    public:
        Value(DomReader &reader, simdjson::dom::element element)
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
        std::array<std::optional<Value>, N> members(const std::array<std::u16string_view, N> &names) const
        {
            std::array<std::optional<Value>, N> found;
            const simdjson::dom::object object = m_element.get_object().value_unsafe();
            for (const simdjson::dom::key_value_pair member : object) {
                const std::string_view key = keyText(member.key);
                const auto name =
                    std::ranges::find_if(names, [key](std::u16string_view n) { return isName(key, n); });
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
                if (!visit(Value(*m_reader, element)))
                    return false;
            }
            return true;
        }

        JSONValue tree() const { return m_reader->read(m_element); }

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
            return std::ranges::equal(
                key, name, [](char byte, char16_t unit) { return static_cast<unsigned char>(byte) == unit; });
        }

        DomReader *m_reader;
        simdjson::dom::element m_element;
    };

    // The root of the text; nullopt when simdjson refuses it. The value lives as long as the reader.
    std::optional<Value> parse(const QByteArray &bytes)
    {
        std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        // nlohmann skips one byte order mark; simdjson leaves that to its caller.
        if (text.starts_with(byteOrderMark))
            text.remove_prefix(byteOrderMark.size());
        simdjson::dom::element root;
        // Copies the text into a buffer of its own, padded as simdjson needs.
        if (m_parser.allocate(text.size(), static_cast<std::size_t>(maximumDepth)) != simdjson::SUCCESS ||
            m_parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS)
            return std::nullopt;
        return Value(*this, root);
    }

    // Each container becomes one allocation, and repeated keys share one string.
    JSONValue read(simdjson::dom::element element)
    {
        switch (element.type()) {
        case simdjson::dom::element_type::OBJECT: {
            const std::size_t first = m_members.size();
            const simdjson::dom::object object = element.get_object().value_unsafe();
            for (const simdjson::dom::key_value_pair member : object) {
                QString key = shared(member.key);
                JSONValue value = read(member.value);
                m_members.emplace_back(std::move(key), std::move(value));
            }
            JSONValue value = objectFrom(std::span<Member>(m_members).subspan(first));
            m_members.resize(first);
            return value;
        }
        case simdjson::dom::element_type::ARRAY: {
            const std::size_t first = m_elements.size();
            const simdjson::dom::array array = element.get_array().value_unsafe();
            for (const simdjson::dom::element child : array) {
                JSONValue value = read(child);
                m_elements.push_back(std::move(value));
            }
            JSONValue value = arrayFrom(std::span<JSONValue>(m_elements).subspan(first));
            m_elements.resize(first);
            return value;
        }
        case simdjson::dom::element_type::INT64:
            return fromNumber(static_cast<double>(element.get_int64().value_unsafe()));
        case simdjson::dom::element_type::UINT64:
            return fromNumber(static_cast<double>(element.get_uint64().value_unsafe()));
        case simdjson::dom::element_type::DOUBLE:
            return fromNumber(element.get_double().value_unsafe());
        case simdjson::dom::element_type::STRING:
            return fromString(fromUtf8(element.get_string().value_unsafe()));
        case simdjson::dom::element_type::BOOL:
            return fromBool(element.get_bool().value_unsafe());
        case simdjson::dom::element_type::NULL_VALUE:
            break;
        }
        return {};
    }

private:
    // Keys and texts that recur share one string.
    QString shared(std::string_view text)
    {
        if (const auto it = m_shared.find(text); it != m_shared.end())
            return it->second;
        QString string = fromUtf8(text);
        // Bounded, so a document of ever new texts cannot grow the cache without end.
        if (m_shared.size() < 4096)
            m_shared.emplace(text, string);
        return string;
    }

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

    simdjson::dom::parser m_parser;
    std::vector<Member> m_members;     // of every object being read, in order
    std::vector<JSONValue> m_elements; // of every array being read, in order
    // Its keys point into the parser's strings, which live as long as the reader.
    std::unordered_map<std::string_view, QString, TextHash> m_shared;
};

namespace {

JSONValue fromJsonAt(const NlohmannJson &json, int depth)
{
    switch (json.type()) {
    case NlohmannJson::value_t::boolean:
        return JSONValue::fromBool(json.get<bool>());
    case NlohmannJson::value_t::number_integer:
    case NlohmannJson::value_t::number_unsigned:
    case NlohmannJson::value_t::number_float:
        return JSONValue::fromNumber(json.get<double>());
    case NlohmannJson::value_t::string:
        return JSONValue::fromString(fromUtf8(json.get_ref<const std::string &>()));
    case NlohmannJson::value_t::array: {
        if (depth >= JSONValue::maximumDepth)
            return {};
        JSONValue::Array elements;
        elements.reserve(json.size());
        for (const NlohmannJson &element : json)
            elements.push_back(fromJsonAt(element, depth + 1));
        return JSONValue::fromArray(std::move(elements));
    }
    case NlohmannJson::value_t::object: {
        if (depth >= JSONValue::maximumDepth)
            return {};
        JSONValue::Object members;
        members.reserve(json.size());
        for (const auto &[key, value] : json.items())
            members.emplace_back(fromUtf8(key), fromJsonAt(value, depth + 1));
        return JSONValue::fromObject(std::move(members));
    }
    case NlohmannJson::value_t::null:
    case NlohmannJson::value_t::binary:
    case NlohmannJson::value_t::discarded:
        break;
    }
    return {};
}

// Pretty text in the layout of the platform's serialiser: 2-space indent, " : " after keys, "/" written
// as "\/", empty containers as an opening and a closing line with an empty line between. Bounded (see
// JSONValue::pretty): a container deeper than the depth bound shows as "[…]" or "{…}", and the text stops
// at the length bound, ending in "…".
class PrettyWriter {
public:
    QString take()
    {
        if (m_cut)
            return Text::leadingCodeUnits(m_out, JSONValue::prettyMaximumLength) + Text::ellipsis;
        return std::move(m_out);
    }

    void write(const JSONValue &value, int level)
    {
        if (stopped())
            return;
        switch (value.type()) {
        case JSONValue::Type::String:
            writeString(value.toString());
            break;
        case JSONValue::Type::Number:
            writeNumber(value.toDouble());
            break;
        case JSONValue::Type::Bool:
            m_out += value.toBool() ? u"true" : u"false";
            break;
        case JSONValue::Type::Null:
            m_out += u"null";
            break;
        case JSONValue::Type::Array: {
            if (level >= JSONValue::prettyMaximumDepth) {
                m_out += u"[\u2026]";
                break;
            }
            m_out += u"[\n";
            bool first = true;
            for (const JSONValue &element : value.toArray()) {
                if (stopped())
                    return;
                if (!first)
                    m_out += u",\n";
                first = false;
                indent(level + 1);
                write(element, level + 1);
            }
            closeLine(level, u']');
            break;
        }
        case JSONValue::Type::Object: {
            if (level >= JSONValue::prettyMaximumDepth) {
                m_out += u"{\u2026}";
                break;
            }
            m_out += u"{\n";
            bool first = true;
            for (const auto &[key, member] : value.toObject()) {
                if (stopped())
                    return;
                if (!first)
                    m_out += u",\n";
                first = false;
                indent(level + 1);
                writeString(key);
                m_out += u" : ";
                write(member, level + 1);
            }
            closeLine(level, u'}');
            break;
        }
        }
    }

    // Whole numbers in the signed 64-bit range as integers; any other finite number in its shortest
    // round-trip form. The serialiser cannot write a non-finite number, so it shows as the platform's
    // description of it.
    static QString numberText(double number)
    {
        if (std::isnan(number))
            return QStringLiteral("nan");
        if (std::isinf(number))
            return number > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
        if (std::trunc(number) == number && number >= -9223372036854775808.0 &&
            number < 9223372036854775808.0)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }

private:
    // Once the text has reached its length bound nothing more is written: what was left out is cut.
    bool stopped()
    {
        if (m_out.size() >= JSONValue::prettyMaximumLength)
            m_cut = true;
        return m_cut;
    }

    void indent(int level) { m_out += QString(level * 2, u' '); }

    void closeLine(int level, char16_t bracket)
    {
        if (stopped())
            return;
        m_out += u'\n';
        indent(level);
        m_out += bracket;
    }

    void writeNumber(double number) { m_out += numberText(number); }

    void writeString(const QString &text)
    {
        static constexpr char16_t hex[] = u"0123456789abcdef";
        m_out += u'"';
        for (const QChar c : text) {
            if (stopped())
                return;
            const char16_t u = c.unicode();
            switch (u) {
            case u'"':
                m_out += u"\\\"";
                break;
            case u'\\':
                m_out += u"\\\\";
                break;
            case u'/':
                m_out += u"\\/";
                break;
            case u'\b':
                m_out += u"\\b";
                break;
            case u'\f':
                m_out += u"\\f";
                break;
            case u'\n':
                m_out += u"\\n";
                break;
            case u'\r':
                m_out += u"\\r";
                break;
            case u'\t':
                m_out += u"\\t";
                break;
            default:
                if (u < 0x20) {
                    m_out += u"\\u00";
                    m_out += QChar(hex[u >> 4]);
                    m_out += QChar(hex[u & 0xF]);
                } else {
                    m_out += c;
                }
            }
        }
        m_out += u'"';
    }

    QString m_out;
    bool m_cut = false;
};

// The reading rules of the state document, written once for two kinds of JSON value: a JSONValue tree
// (TreeValue) and simdjson's document (JSONValue::DomReader::Value). A Value tells its kind; gives its
// text, or for a text that repeats through the document one string shared by its copies; looks up several
// keys of an object at once, each as the last member of that key, nullopt when there is none; walks an
// array's elements until one is refused; and becomes a JSONValue.
class TreeValue {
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

// Whether a text is one of the few that recur through the document (peers, kinds, statuses), whose copies
// can share one string.
enum class Recurs { No, Yes };

template<typename Value>
QString textOf(const Value &value, Recurs recurs)
{
    return recurs == Recurs::Yes ? value.sharedText() : value.text();
}

template<typename Value>
bool readString(const std::optional<Value> &value, QString &out, Recurs recurs = Recurs::No)
{
    if (!value || !value->isString())
        return false;
    out = textOf(*value, recurs);
    return true;
}

// Absent or null gives none; a string gives its text; any other value fails.
template<typename Value>
bool readOptionalString(const std::optional<Value> &value, std::optional<QString> &out, Recurs recurs = Recurs::No)
{
    if (!value || value->isNull())
        return true;
    if (!value->isString())
        return false;
    out = textOf(*value, recurs);
    return true;
}

// SelfInfo and PendingConnect.
template<typename Value, typename Record>
bool readAccount(const Value &value, Record &record)
{
    if (!value.isObject())
        return false;
    static constexpr std::array<std::u16string_view, 2> names{u"handle", u"fingerprint"};
    const auto [handle, fingerprint] = value.members(names);
    return readString(handle, record.handle) && readString(fingerprint, record.fingerprint);
}

template<typename Value>
bool readContact(const Value &value, Contact &contact)
{
    if (!value.isObject())
        return false;
    static constexpr std::array<std::u16string_view, 3> names{u"handle", u"fingerprint", u"status"};
    const auto [handle, fingerprint, status] = value.members(names);
    return readString(handle, contact.handle) && readString(fingerprint, contact.fingerprint) &&
           readOptionalString(status, contact.status, Recurs::Yes);
}

template<typename Value>
bool readMessage(const Value &value, Message &message)
{
    if (!value.isObject())
        return false;
    static constexpr std::array<std::u16string_view, 7> names{u"id",     u"peer",      u"direction", u"type",
                                                              u"status", u"createdAt", u"content"};
    const auto [id, peer, direction, type, status, createdAt, content] = value.members(names);
    if (!readString(id, message.id) || !readString(peer, message.peer, Recurs::Yes) ||
        !readString(direction, message.direction, Recurs::Yes) || !readString(type, message.type, Recurs::Yes) ||
        !readOptionalString(status, message.status, Recurs::Yes) || !readString(createdAt, message.createdAt) ||
        !content)
        return false;
    message.content = content->tree();
    return true;
}

// All elements or none: one element that does not read empties the whole list.
template<typename Record, typename Value, typename Reader>
QList<Record> readList(const std::optional<Value> &value, Reader read)
{
    if (!value || !value->isArray())
        return {};
    QList<Record> records;
    records.reserve(static_cast<qsizetype>(value->size()));
    // Grown in place: GCC 12 at -O3 takes the moved temporary of emplace_back() for uninitialised.
    const auto readNext = [&](const Value &element) {
        records.resize(records.size() + 1);
        return read(element, records.last());
    };
    if (!value->everyElement(readNext))
        return {};
    return records;
}

// One record of a JSONValue tree.
template<typename Record, typename Reader>
std::optional<Record> readRecord(const JSONValue &value, Reader read)
{
    Record record;
    if (!read(TreeValue(value), record))
        return std::nullopt;
    return record;
}

template<typename Value>
std::optional<PanelState> readState(const Value &document)
{
    if (!document.isObject())
        return std::nullopt;
    static constexpr std::array<std::u16string_view, 5> names{u"self", u"handle", u"contacts", u"messages",
                                                              u"pending"};
    const auto [self, handle, contacts, messages, pending] = document.members(names);
    PanelState state;
    if (self && !self->isNull() && !readAccount(*self, state.selfInfo.emplace()))
        return std::nullopt;
    if (!readOptionalString(handle, state.handle))
        return std::nullopt;
    state.contacts = readList<Contact>(contacts, readContact<Value>);
    state.messages = readList<Message>(messages, readMessage<Value>);
    state.pending = readList<PendingConnect>(pending, readAccount<Value, PendingConnect>);
    return state;
}

} // namespace

JSONValue JSONValue::fromString(QString text)
{
    JSONValue value;
    value.m_value = std::move(text);
    return value;
}

JSONValue JSONValue::fromNumber(double number)
{
    JSONValue value;
    value.m_value = number;
    return value;
}

JSONValue JSONValue::fromBool(bool flag)
{
    JSONValue value;
    value.m_value = flag;
    return value;
}

JSONValue JSONValue::fromObject(Object members)
{
    return objectFrom(members);
}

JSONValue JSONValue::fromArray(Array elements)
{
    return arrayFrom(elements);
}

JSONValue JSONValue::objectFrom(std::span<Member> members)
{
    // Sorts positions rather than members (cheap to move, and the sort stays stable), then moves the
    // members over in key order; of a run of equal keys the last one stays.
    const std::size_t count = members.size();
    std::array<std::uint32_t, 32> few;
    std::vector<std::uint32_t> many;
    std::uint32_t *order = few.data();
    if (count > few.size()) {
        many.resize(count);
        order = many.data();
    }
    std::iota(order, order + count, 0u);
    const auto less = [members](std::uint32_t a, std::uint32_t b) {
        return keyLess(members[a].first, members[b].first);
    };
    if (count <= few.size()) {
        for (std::size_t i = 1; i < count; ++i) {
            for (std::size_t j = i; j > 0 && less(order[j], order[j - 1]); --j)
                std::swap(order[j], order[j - 1]);
        }
    } else {
        std::stable_sort(order, order + count, less);
    }

    std::shared_ptr<Member[]> items;
    std::size_t kept = 0;
    if (count > 0) {
        items = std::make_shared<Member[]>(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (i + 1 < count && members[order[i]].first == members[order[i + 1]].first)
                continue;
            items[kept++] = std::move(members[order[i]]);
        }
    }
    JSONValue value;
    value.m_value = Shared<Member>{std::move(items), kept};
    return value;
}

JSONValue JSONValue::arrayFrom(std::span<JSONValue> elements)
{
    std::shared_ptr<JSONValue[]> items;
    if (!elements.empty()) {
        items = std::make_shared<JSONValue[]>(elements.size());
        std::move(elements.begin(), elements.end(), items.get());
    }
    JSONValue value;
    value.m_value = Shared<JSONValue>{std::move(items), elements.size()};
    return value;
}

JSONValue JSONValue::fromJson(const nlohmann::json &json)
{
    return fromJsonAt(json, 0);
}

std::optional<JSONValue> JSONValue::parse(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    DomReader reader;
    if (const std::optional<DomReader::Value> value = reader.parse(bytes))
        return value->tree();
    return Builder::parse(bytes);
}

QString JSONValue::toString() const
{
    const QString *text = std::get_if<QString>(&m_value);
    return text ? *text : QString();
}

double JSONValue::toDouble() const
{
    const double *number = std::get_if<double>(&m_value);
    return number ? *number : 0.0;
}

bool JSONValue::toBool() const
{
    const bool *flag = std::get_if<bool>(&m_value);
    return flag && *flag;
}

std::span<const JSONValue::Member> JSONValue::toObject() const
{
    const auto *object = std::get_if<Shared<Member>>(&m_value);
    return object ? std::span<const Member>(object->items.get(), object->size) : std::span<const Member>();
}

std::span<const JSONValue> JSONValue::toArray() const
{
    const auto *array = std::get_if<Shared<JSONValue>>(&m_value);
    return array ? std::span<const JSONValue>(array->items.get(), array->size) : std::span<const JSONValue>();
}

const JSONValue *JSONValue::find(QStringView key) const
{
    const std::span<const Member> members = toObject();
    const auto it =
        std::lower_bound(members.begin(), members.end(), key,
                         [](const Member &member, QStringView k) { return keyLess(member.first, k); });
    if (it == members.end() || it->first != key)
        return nullptr;
    return &it->second;
}

QString JSONValue::pretty() const
{
    switch (type()) {
    case Type::Null:
        return QStringLiteral("<null>");
    case Type::Object:
    case Type::Array: {
        PrettyWriter writer;
        writer.write(*this, 0);
        return writer.take();
    }
    case Type::Number:
        if (!std::isfinite(toDouble()))
            return PrettyWriter::numberText(toDouble());
        [[fallthrough]];
    case Type::String:
    case Type::Bool:
        break;
    }
    return fromObject({{QStringLiteral("value"), *this}}).pretty();
}

bool operator==(const JSONValue &a, const JSONValue &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case JSONValue::Type::String:
        return std::get<QString>(a.m_value) == std::get<QString>(b.m_value);
    case JSONValue::Type::Number:
        return a.toDouble() == b.toDouble();
    case JSONValue::Type::Bool:
        return a.toBool() == b.toBool();
    case JSONValue::Type::Object: {
        // Members are sorted by key, so the source's key order cannot make a difference.
        const std::span<const JSONValue::Member> x = a.toObject();
        const std::span<const JSONValue::Member> y = b.toObject();
        return x.data() == y.data() ? x.size() == y.size() : std::ranges::equal(x, y);
    }
    case JSONValue::Type::Array: {
        const std::span<const JSONValue> x = a.toArray();
        const std::span<const JSONValue> y = b.toArray();
        return x.data() == y.data() ? x.size() == y.size() : std::ranges::equal(x, y);
    }
    case JSONValue::Type::Null:
        return true;
    }
    return false;
}

const PanelState &PanelState::empty()
{
    static const PanelState state;
    return state;
}

std::optional<PanelState> PanelState::decode(const QByteArray &json)
{
    // nlohmann's reader takes a NUL for the end of its input and would accept whatever follows it.
    if (json.contains('\0'))
        return std::nullopt;
    JSONValue::DomReader reader;
    if (const std::optional<JSONValue::DomReader::Value> document = reader.parse(json))
        return readState(*document);
    const std::optional<JSONValue> document = JSONValue::Builder::parse(json);
    if (!document)
        return std::nullopt;
    return fromJson(*document);
}

std::optional<SelfInfo> SelfInfo::fromJson(const JSONValue &value)
{
    return readRecord<SelfInfo>(value, readAccount<TreeValue, SelfInfo>);
}

std::optional<Contact> Contact::fromJson(const JSONValue &value)
{
    return readRecord<Contact>(value, readContact<TreeValue>);
}

std::optional<PendingConnect> PendingConnect::fromJson(const JSONValue &value)
{
    return readRecord<PendingConnect>(value, readAccount<TreeValue, PendingConnect>);
}

std::optional<Message> Message::fromJson(const JSONValue &value)
{
    return readRecord<Message>(value, readMessage<TreeValue>);
}

std::optional<PanelState> PanelState::fromJson(const JSONValue &document)
{
    return readState(TreeValue(document));
}
