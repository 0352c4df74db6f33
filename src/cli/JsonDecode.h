#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <concepts>
#include <optional>

// Strict decoding of one JSON value into a typed value: nullopt for a value of another JSON type.
// A record type takes part by offering `static std::optional<Record> fromJson(const nlohmann::json &)`.
template<typename T>
struct JsonDecode;

template<typename T>
concept HasFromJson = requires(const nlohmann::json &json)
{
    {
        T::fromJson(json)
        } -> std::same_as<std::optional<T>>;
};

template<typename T>
concept JsonDecodable = requires(const nlohmann::json &json)
{
    {
        JsonDecode<T>::decode(json)
        } -> std::same_as<std::optional<T>>;
};

template<HasFromJson T>
struct JsonDecode<T> {
    static std::optional<T> decode(const nlohmann::json &json) { return T::fromJson(json); }
};

// A JSON string only.
template<>
struct JsonDecode<QString> {
    static std::optional<QString> decode(const nlohmann::json &json)
    {
        if (!json.is_string())
            return std::nullopt;
        return QString::fromStdString(json.get_ref<const std::string &>());
    }
};

// JSON true or false only; a number or a string in its place fails.
template<>
struct JsonDecode<bool> {
    static std::optional<bool> decode(const nlohmann::json &json)
    {
        if (!json.is_boolean())
            return std::nullopt;
        return json.get<bool>();
    }
};

// A JSON array whose every element decodes; one bad element fails the whole list.
template<JsonDecodable T>
struct JsonDecode<QList<T>> {
    static std::optional<QList<T>> decode(const nlohmann::json &json)
    {
        if (!json.is_array())
            return std::nullopt;
        QList<T> list;
        list.reserve(static_cast<qsizetype>(json.size()));
        for (const nlohmann::json &element : json) {
            std::optional<T> value = JsonDecode<T>::decode(element);
            if (!value)
                return std::nullopt;
            list.append(std::move(*value));
        }
        return list;
    }
};

// A JSON object whose every value decodes.
template<JsonDecodable T>
struct JsonDecode<QMap<QString, T>> {
    static std::optional<QMap<QString, T>> decode(const nlohmann::json &json)
    {
        if (!json.is_object())
            return std::nullopt;
        QMap<QString, T> map;
        for (const auto &[key, element] : json.items()) {
            std::optional<T> value = JsonDecode<T>::decode(element);
            if (!value)
                return std::nullopt;
            map.insert(QString::fromStdString(key), std::move(*value));
        }
        return map;
    }
};
