#include "state/StateModels.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

using Json = nlohmann::json;

const JSONValue::Object &emptyObject()
{
    static const JSONValue::Object empty;
    return empty;
}

const JSONValue::Array &emptyArray()
{
    static const JSONValue::Array empty;
    return empty;
}

bool keyLess(const JSONValue::Member &a, const JSONValue::Member &b)
{
    return a.first < b.first;
}

// Stable sort by key, then of each run of equal keys only the last member stays. Objects are small, so
// an insertion sort does the common case without a temporary buffer.
void sortMembers(JSONValue::Object &members)
{
    if (members.size() <= 32) {
        for (std::size_t i = 1; i < members.size(); ++i) {
            for (std::size_t j = i; j > 0 && keyLess(members[j], members[j - 1]); --j)
                std::swap(members[j], members[j - 1]);
        }
    } else {
        std::stable_sort(members.begin(), members.end(), keyLess);
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i].first == members[i + 1].first)
            continue;
        if (kept != i)
            members[kept] = std::move(members[i]);
        ++kept;
    }
    members.resize(kept);
}

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Builds a JSONValue straight from the parser's events, without an intermediate nlohmann tree.
class TreeBuilder {
public:
    bool null() { return add(JSONValue()); }
    bool boolean(bool value) { return add(JSONValue::fromBool(value)); }
    bool number_integer(Json::number_integer_t value) { return add(JSONValue::fromNumber(static_cast<double>(value))); }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        return add(JSONValue::fromNumber(static_cast<double>(value)));
    }
    bool number_float(Json::number_float_t value, const Json::string_t &) { return add(JSONValue::fromNumber(value)); }
    bool string(Json::string_t &value) { return add(JSONValue::fromString(fromUtf8(value))); }
    bool binary(Json::binary_t &) { return false; }
    bool start_object(std::size_t) { return open(); }
    bool key(Json::string_t &value)
    {
        m_keys.push_back(fromUtf8(value));
        return true;
    }
    bool end_object()
    {
        const Frame frame = m_frames.back();
        m_frames.pop_back();
        JSONValue::Object members;
        members.reserve(m_values.size() - frame.firstValue);
        for (std::size_t i = frame.firstValue, k = frame.firstKey; i < m_values.size(); ++i, ++k)
            members.emplace_back(std::move(m_keys[k]), std::move(m_values[i]));
        m_values.resize(frame.firstValue);
        m_keys.resize(frame.firstKey);
        return add(JSONValue::fromObject(std::move(members)));
    }
    bool start_array(std::size_t) { return open(); }
    bool end_array()
    {
        const Frame frame = m_frames.back();
        m_frames.pop_back();
        JSONValue::Array elements(std::make_move_iterator(m_values.begin() + static_cast<std::ptrdiff_t>(frame.firstValue)),
                                  std::make_move_iterator(m_values.end()));
        m_values.resize(frame.firstValue);
        return add(JSONValue::fromArray(std::move(elements)));
    }
    template<typename Exception>
    bool parse_error(std::size_t, const std::string &, const Exception &)
    {
        return false;
    }

    std::optional<JSONValue> takeRoot() { return std::move(m_root); }

private:
    struct Frame {
        std::size_t firstValue;
        std::size_t firstKey;
    };

    bool open()
    {
        if (m_frames.size() >= static_cast<std::size_t>(JSONValue::maximumDepth))
            return false;
        m_frames.push_back({m_values.size(), m_keys.size()});
        return true;
    }
    bool add(JSONValue value)
    {
        if (m_frames.empty())
            m_root = std::move(value);
        else
            m_values.push_back(std::move(value));
        return true;
    }

    std::vector<Frame> m_frames;
    std::vector<JSONValue> m_values; // members and elements of every open container, in order
    std::vector<QString> m_keys;     // keys of every open object, in order
    std::optional<JSONValue> m_root;
};

JSONValue fromJsonAt(const Json &json, int depth)
{
    switch (json.type()) {
    case Json::value_t::boolean:
        return JSONValue::fromBool(json.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return JSONValue::fromNumber(json.get<double>());
    case Json::value_t::string:
        return JSONValue::fromString(fromUtf8(json.get_ref<const std::string &>()));
    case Json::value_t::array: {
        if (depth >= JSONValue::maximumDepth)
            return {};
        JSONValue::Array elements;
        elements.reserve(json.size());
        for (const Json &element : json)
            elements.push_back(fromJsonAt(element, depth + 1));
        return JSONValue::fromArray(std::move(elements));
    }
    case Json::value_t::object: {
        if (depth >= JSONValue::maximumDepth)
            return {};
        JSONValue::Object members;
        members.reserve(json.size());
        for (const auto &[key, value] : json.items())
            members.emplace_back(fromUtf8(key), fromJsonAt(value, depth + 1));
        return JSONValue::fromObject(std::move(members));
    }
    case Json::value_t::null:
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    return {};
}

// Pretty text in the layout of the platform's serialiser: 2-space indent, " : " after keys, "/" written
// as "\/", empty containers as an opening and a closing line with an empty line between.
class PrettyWriter {
public:
    QString take() { return std::move(m_out); }

    void write(const JSONValue &value, int level)
    {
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
            m_out += u"[\n";
            bool first = true;
            for (const JSONValue &element : value.toArray()) {
                if (!first)
                    m_out += u",\n";
                first = false;
                indent(level + 1);
                write(element, level + 1);
            }
            m_out += u'\n';
            indent(level);
            m_out += u']';
            break;
        }
        case JSONValue::Type::Object: {
            m_out += u"{\n";
            bool first = true;
            for (const auto &[key, member] : value.toObject()) {
                if (!first)
                    m_out += u",\n";
                first = false;
                indent(level + 1);
                writeString(key);
                m_out += u" : ";
                write(member, level + 1);
            }
            m_out += u'\n';
            indent(level);
            m_out += u'}';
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
        if (std::trunc(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }

private:
    void indent(int level) { m_out += QString(level * 2, u' '); }

    void writeNumber(double number) { m_out += numberText(number); }

    void writeString(const QString &text)
    {
        static constexpr char16_t hex[] = u"0123456789abcdef";
        m_out += u'"';
        for (const QChar c : text) {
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
};

bool readString(const JSONValue &object, QStringView key, QString &out)
{
    const JSONValue *value = object.find(key);
    if (!value || !value->isString())
        return false;
    out = value->toString();
    return true;
}

// Absent or null gives none; a string gives its text; any other value fails.
bool readOptionalString(const JSONValue &object, QStringView key, std::optional<QString> &out)
{
    const JSONValue *value = object.find(key);
    if (!value || value->isNull())
        return true;
    if (!value->isString())
        return false;
    out = value->toString();
    return true;
}

template<typename Record>
bool readHandleAndFingerprint(const JSONValue &value, Record &record)
{
    return value.isObject() && readString(value, u"handle", record.handle)
        && readString(value, u"fingerprint", record.fingerprint);
}

std::optional<SelfInfo> readSelfInfo(const JSONValue &value)
{
    SelfInfo info;
    if (!readHandleAndFingerprint(value, info))
        return std::nullopt;
    return info;
}

std::optional<PendingConnect> readPendingConnect(const JSONValue &value)
{
    PendingConnect request;
    if (!readHandleAndFingerprint(value, request))
        return std::nullopt;
    return request;
}

std::optional<Contact> readContact(const JSONValue &value)
{
    Contact contact;
    if (!readHandleAndFingerprint(value, contact) || !readOptionalString(value, u"status", contact.status))
        return std::nullopt;
    return contact;
}

std::optional<Message> readMessage(const JSONValue &value)
{
    Message message;
    if (!value.isObject() || !readString(value, u"id", message.id) || !readString(value, u"peer", message.peer)
        || !readString(value, u"direction", message.direction) || !readString(value, u"type", message.type)
        || !readOptionalString(value, u"status", message.status)
        || !readString(value, u"createdAt", message.createdAt))
        return std::nullopt;
    const JSONValue *content = value.find(u"content");
    if (!content)
        return std::nullopt;
    message.content = *content;
    return message;
}

// All elements or none: one element that does not read empties the whole list.
template<typename Record, typename Reader>
QList<Record> readList(const JSONValue *value, Reader read)
{
    if (!value || !value->isArray())
        return {};
    const JSONValue::Array &elements = value->toArray();
    QList<Record> records;
    records.reserve(static_cast<qsizetype>(elements.size()));
    for (const JSONValue &element : elements) {
        std::optional<Record> record = read(element);
        if (!record)
            return {};
        records.push_back(std::move(*record));
    }
    return records;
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
    sortMembers(members);
    JSONValue value;
    value.m_value = std::make_shared<const Object>(std::move(members));
    return value;
}

JSONValue JSONValue::fromArray(Array elements)
{
    JSONValue value;
    value.m_value = std::make_shared<const Array>(std::move(elements));
    return value;
}

JSONValue JSONValue::fromJson(const nlohmann::json &json)
{
    return fromJsonAt(json, 0);
}

std::optional<JSONValue> JSONValue::parse(const QByteArray &bytes)
{
    TreeBuilder builder;
    if (!Json::sax_parse(bytes.cbegin(), bytes.cend(), &builder))
        return std::nullopt;
    return builder.takeRoot();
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

const JSONValue::Object &JSONValue::toObject() const
{
    const auto *object = std::get_if<std::shared_ptr<const Object>>(&m_value);
    return object ? **object : emptyObject();
}

const JSONValue::Array &JSONValue::toArray() const
{
    const auto *array = std::get_if<std::shared_ptr<const Array>>(&m_value);
    return array ? **array : emptyArray();
}

const JSONValue *JSONValue::find(QStringView key) const
{
    const auto *object = std::get_if<std::shared_ptr<const Object>>(&m_value);
    if (!object)
        return nullptr;
    const Object &members = **object;
    const auto it = std::lower_bound(members.begin(), members.end(), key,
                                     [](const Member &member, QStringView k) { return member.first < k; });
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
        const auto &x = std::get<std::shared_ptr<const JSONValue::Object>>(a.m_value);
        const auto &y = std::get<std::shared_ptr<const JSONValue::Object>>(b.m_value);
        return x == y || *x == *y; // members are sorted by key, so key order cannot differ
    }
    case JSONValue::Type::Array: {
        const auto &x = std::get<std::shared_ptr<const JSONValue::Array>>(a.m_value);
        const auto &y = std::get<std::shared_ptr<const JSONValue::Array>>(b.m_value);
        return x == y || *x == *y;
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
    const std::optional<JSONValue> document = JSONValue::parse(json);
    if (!document)
        return std::nullopt;
    return fromJson(*document);
}

std::optional<PanelState> PanelState::fromJson(const JSONValue &document)
{
    if (!document.isObject())
        return std::nullopt;
    PanelState state;
    if (const JSONValue *self = document.find(u"self"); self && !self->isNull()) {
        state.selfInfo = readSelfInfo(*self);
        if (!state.selfInfo)
            return std::nullopt;
    }
    if (!readOptionalString(document, u"handle", state.handle))
        return std::nullopt;
    state.contacts = readList<Contact>(document.find(u"contacts"), readContact);
    state.messages = readList<Message>(document.find(u"messages"), readMessage);
    state.pending = readList<PendingConnect>(document.find(u"pending"), readPendingConnect);
    return state;
}
