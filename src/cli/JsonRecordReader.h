#pragma once

#include "cli/JsonDecode.h"

// Reads the fields of one JSON object into a record. Required: present, not null and of the field's type.
// Optional: absent or null reads as absent, a present value of another type fails. Other keys are ignored.
// The first failure sticks, so a record reads its fields in one expression and ends with `finish`.
class JsonRecordReader {
public:
    explicit JsonRecordReader(const nlohmann::json &value)
        : m_object(value.is_object() ? &value : nullptr)
    {
    }

    template<JsonDecodable T>
    T required(const char *key)
    {
        const nlohmann::json *field = find(key);
        if (!field || field->is_null())
            return fail<T>();
        std::optional<T> value = JsonDecode<T>::decode(*field);
        return value ? std::move(*value) : fail<T>();
    }

    template<JsonDecodable T>
    std::optional<T> optional(const char *key)
    {
        const nlohmann::json *field = find(key);
        if (!field || field->is_null())
            return std::nullopt;
        std::optional<T> value = JsonDecode<T>::decode(*field);
        if (!value)
            fail<T>();
        return value;
    }

    // The record when every field read, else nullopt.
    template<typename Record>
    std::optional<Record> finish(Record record) const
    {
        if (!m_object)
            return std::nullopt;
        return record;
    }

private:
    const nlohmann::json *find(const char *key) const
    {
        if (!m_object)
            return nullptr;
        const auto it = m_object->find(key);
        return it == m_object->end() ? nullptr : &*it;
    }

    template<typename T>
    T fail()
    {
        m_object = nullptr;
        return T{};
    }

    const nlohmann::json *m_object;
};
