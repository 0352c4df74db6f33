/*
 * Holds JSON values as a variant whose containers sit in shared arrays, and writes them as
 * bounded, readable text. Every object is built by objectFrom, which sorts the members by key and
 * drops repeated ones; find() and the comparison of objects depend on that order. Parsing is left
 * to a JSONDocumentReader made for the one call. The getters never fail: asked for another kind
 * than the value has, they give an empty or zero result, so check type() where the difference
 * matters.
 */
#include "state/JSONValue.h"

#include "common/Text.h"
#include "state/JSONDocumentReader.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace {

// UTF-16 code-unit order, inline: keys are short and compared often while decoding.
bool keyLess(QStringView a, QStringView b)
{
    // Compares code units, not letters or code points: "Z" (0x5A) sorts before "a" (0x61). Sorting
    // in objectFrom and searching in find() must share this order, or lookups would miss keys.
    return std::u16string_view(a.utf16(), static_cast<std::size_t>(a.size())) <
           std::u16string_view(b.utf16(), static_cast<std::size_t>(b.size()));
}

// Pretty text in the layout of the platform's serialiser: 2-space indent, " : " after keys, "/" written
// as "\/", empty containers as an opening and a closing line with an empty line between. Bounded (see
// JSONValue::pretty): a container deeper than the depth bound shows as "[…]" or "{…}", and the text stops
// at the length bound, ending in "…".
class PrettyWriter {
public:
    QString take()
    {
        // Length is checked before a piece is added, not after, so the text may have run past the
        // bound by that piece; a cut text is therefore trimmed before the ellipsis is added.
        if (m_cut)
            return Text::leadingCodeUnits(m_out, JSONValue::prettyMaximumLength) + Text::ellipsis;
        return std::move(m_out);
    }

    void write(const JSONValue &value, int level)
    {
        // After a cut, every level returns without closing its bracket, so the text just breaks
        // off.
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
            // The root has level 0, so prettyMaximumDepth levels of containers are written out.
            // This also limits the recursion.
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
            // Elements end without a line break, so the one written here ends the last element's
            // line; in an empty array it produces the empty line.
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
        // The upper limit is exclusive because 2^63 itself does not fit a qint64, and converting
        // it would be undefined; -2^63 does fit. So 3.0 gives "3" and -0.0 gives "0", while 1e300,
        // though whole, takes the shortest form below.
        if (std::trunc(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }

private:
    // Once the text has reached its length bound nothing more is written: what was left out is cut.
    bool stopped()
    {
        // Asking has an effect: it marks the text as cut. Call it only when something remains to
        // be written, or a complete text would get an ellipsis.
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
            // Checked for each character, so one huge string cannot outgrow the bound.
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
    // The parameter is this function's own copy, so objectFrom may empty it.
    return objectFrom(members);
}

JSONValue JSONValue::fromArray(Array elements)
{
    return arrayFrom(elements);
}

// Moves the kept members out of the caller's storage; what remains there is only fit to be
// discarded or overwritten. Positions are 32 bits wide, so the count has to stay below 2^32.
JSONValue JSONValue::objectFrom(std::span<Member> members)
{
    // Sorts positions rather than members (cheap to move, and the sort stays stable), then moves the
    // members over in key order; of a run of equal keys the last one stays.
    const std::size_t count = members.size();
    // Up to 32 members are ordered on the stack, which spares small objects a heap allocation.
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
        // An insertion sort, quick for so few. It swaps only on strictly less, so equal keys keep
        // their source order, which the choice of the last one below relies on.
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
            // For b:1, a:2, b:3 the order is 1, 0, 2; position 0 is skipped because position 2 has
            // the same key, leaving a:2, b:3. The next member is still intact here, since only
            // members already passed have been moved from.
            if (i + 1 < count && members[order[i]].first == members[order[i + 1]].first)
                continue;
            items[kept++] = std::move(members[order[i]]);
        }
    }
    JSONValue value;
    // The size is kept, not count: after repeated keys the array has unused places at its end. An
    // empty object has no array at all but is still an object.
    value.m_value = Shared<Member>{std::move(items), kept};
    return value;
}

// Like objectFrom, empties the caller's elements, but keeps their order and all of them.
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

std::optional<JSONValue> JSONValue::parse(const QByteArray &bytes)
{
    JSONDocumentReader reader;
    // The tree owns its strings, so it may outlive the reader. One lambda serves both DomValue and
    // TreeValue, and returning an optional lets read() answer nullopt for text that does not
    // parse.
    return reader.read(bytes, [](const auto &root) { return std::optional<JSONValue>(root.tree()); });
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
    // The span points into the shared array without keeping it alive; some JSONValue holding that
    // array has to outlive the span. The same goes for toArray() and for the pointer from find().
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
    // Binary search over the sorted members. A value that is not an object gives an empty span, so
    // the search ends at once with nullptr.
    const auto it = std::lower_bound(members.begin(), members.end(), key,
                                     [](const Member &member, QStringView k) { return keyLess(member.first, k); });
    // lower_bound gives the first key not less than the one sought, which may be a different key.
    if (it == members.end() || it->first != key)
        return nullptr;
    return &it->second;
}

QString JSONValue::pretty() const
{
    switch (type()) {
    case Type::Null:
        // Only a null at the top reads like this; inside a container it is written as null.
        return QStringLiteral("<null>");
    case Type::Object:
    case Type::Array: {
        PrettyWriter writer;
        writer.write(*this, 0);
        return writer.take();
    }
    case Type::Number:
        // NaN and the infinities are shown bare, without the wrapping that finite numbers get.
        if (!std::isfinite(toDouble()))
            return PrettyWriter::numberText(toDouble());
        [[fallthrough]];
    case Type::String:
    case Type::Bool:
        break;
    }
    // A lone scalar is shown as the one member of an object, so true becomes {"value" : true}
    // spread over three lines. The wrapped value is an object, so this calls itself only once.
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
        // Compares as doubles, so 0.0 equals -0.0, and integers that rounded to the same double
        // are equal.
        return a.toDouble() == b.toDouble();
    case JSONValue::Type::Bool:
        return a.toBool() == b.toBool();
    case JSONValue::Type::Object: {
        // Members are sorted by key, so the source's key order cannot make a difference.
        const std::span<const JSONValue::Member> x = a.toObject();
        const std::span<const JSONValue::Member> y = b.toObject();
        // Copies of a value share one array, so equal pointers settle the matter without a walk
        // through the members. Two empty objects both have a null pointer and size 0.
        return x.data() == y.data() ? x.size() == y.size() : std::ranges::equal(x, y);
    }
    case JSONValue::Type::Array: {
        const std::span<const JSONValue> x = a.toArray();
        const std::span<const JSONValue> y = b.toArray();
        // Unlike members, elements are compared in source order: [1,2] and [2,1] differ.
        return x.data() == y.data() ? x.size() == y.size() : std::ranges::equal(x, y);
    }
    case JSONValue::Type::Null:
        return true;
    }
    return false;
}
