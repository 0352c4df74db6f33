#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

// One JSON value of any kind, with null, booleans, integers, floating-point numbers, strings, arrays and
// objects kept apart.
class AnyCodable {
public:
    struct Null {
        friend bool operator==(Null, Null) { return true; }
    };
    using Array = QList<AnyCodable>;
    using Object = QMap<QString, AnyCodable>;
    using Value = std::variant<Null, bool, qint64, double, QString, Array, Object>;

    AnyCodable() = default;
    AnyCodable(Value value)
        : m_value(std::move(value))
    {
    }

    const Value &value() const { return m_value; }
    bool isNull() const { return std::holds_alternative<Null>(m_value); }
    template<typename T>
    const T *get() const
    {
        return std::get_if<T>(&m_value);
    }

    // Reads any JSON value: a number that is a 64-bit integer becomes qint64, any other number double.
    // Fails only for nesting deeper than a JSON reader accepts.
    static std::optional<AnyCodable> fromJson(const nlohmann::json &json);
    // nullopt when the value holds a double that JSON cannot carry (infinite or NaN).
    std::optional<nlohmann::json> toJson() const;
    // Compact JSON through the shared encoder ("/" written as "\/"); nullopt as for toJson().
    std::optional<QByteArray> encode() const;

    friend bool operator==(const AnyCodable &, const AnyCodable &) = default;

private:
    static std::optional<AnyCodable> fromJson(const nlohmann::json &json, int depth);

    Value m_value;
};
