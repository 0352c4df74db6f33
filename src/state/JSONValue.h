#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

// One JSON value of a message's content. Immutable: copies share their tree, so copying is cheap and
// nothing a copy holds can change under it.
class JSONValue {
public:
    enum class Type { String, Number, Bool, Object, Array, Null };
    using Member = std::pair<QString, JSONValue>;
    // What fromObject and fromArray take; a value hands its members and elements out as spans.
    using Object = std::vector<Member>;
    using Array = std::vector<JSONValue>;

    // Containers nested deeper than this make a text unreadable, as with the platform's reader.
    static constexpr int maximumDepth = 512;

    // Null. Written out: clang does not count a defaulted constructor whose member has a default
    // initializer as usable by `Member`, which holds a JSONValue, so `Member` would not be default-constructible.
    JSONValue() noexcept
        : m_value(std::monostate{})
    {
    }
    JSONValue(const JSONValue &) = default;
    JSONValue(JSONValue &&) noexcept = default;
    // Copies first, so assigning a value that lives inside this one's own tree is safe.
    JSONValue &operator=(const JSONValue &other)
    {
        JSONValue copy(other);
        return *this = std::move(copy);
    }
    JSONValue &operator=(JSONValue &&) noexcept = default;
    ~JSONValue() = default;

    static JSONValue fromString(QString text);
    static JSONValue fromNumber(double number);
    static JSONValue fromBool(bool value);
    // Members are sorted; of members with the same key the last one is kept.
    static JSONValue fromObject(Object members);
    static JSONValue fromArray(Array elements);

    // One JSON text; nullopt when the bytes are not exactly one JSON value or nest too deeply.
    static std::optional<JSONValue> parse(const QByteArray &bytes);

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isString() const { return type() == Type::String; }
    bool isNumber() const { return type() == Type::Number; }
    bool isBool() const { return type() == Type::Bool; }
    bool isObject() const { return type() == Type::Object; }
    bool isArray() const { return type() == Type::Array; }
    bool isNull() const { return type() == Type::Null; }

    // The payload of the matching case; an empty string, 0, false or an empty container otherwise.
    QString toString() const;
    double toDouble() const;
    bool toBool() const;
    // Members sorted by key (UTF-16 order), keys unique; the key order of the source is not kept.
    std::span<const Member> toObject() const;
    std::span<const JSONValue> toArray() const;

    // The member under `key`, or nullptr when this is not an object or has no such key.
    const JSONValue *find(QStringView key) const;
    // True for an object with at least one member.
    bool isNonEmptyObject() const { return isObject() && !toObject().empty(); }

    // Pretty-printed JSON with sorted keys, 2-space indent and " : " after keys; a scalar is shown as
    // the object {"value": scalar}; a top-level null is "<null>". Bounded, so that content of any shape
    // costs work linear in its size (indentation grows with depth, so nesting would otherwise multiply
    // it): a container nested `prettyMaximumDepth` deep shows as "[…]" or "{…}", and a text that would
    // be longer than `prettyMaximumLength` UTF-16 code units stops there and ends in "…".
    QString pretty() const;
    static constexpr int prettyMaximumDepth = 64;
    static constexpr qsizetype prettyMaximumLength = 65536;

    friend bool operator==(const JSONValue &a, const JSONValue &b);

private:
    friend class JSONDocumentReader; // builds its containers with objectFrom and arrayFrom

    // A container's elements in one shared allocation.
    template<typename Element>
    struct Shared {
        std::shared_ptr<const Element[]> items;
        std::size_t size = 0;
    };

    // Moves the members into one allocation, sorted by key, keeping the last of equal keys.
    static JSONValue objectFrom(std::span<Member> members);
    static JSONValue arrayFrom(std::span<JSONValue> elements);

    // Alternatives in the order of Type.
    std::variant<QString, double, bool, Shared<Member>, Shared<JSONValue>, std::monostate> m_value;
};
