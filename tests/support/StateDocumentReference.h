#pragma once

#include "state/StateModels.h"

#include <nlohmann/json.hpp>

#include <optional>

// The state document's rules over a tree already read, from the records' own readers: the reference that
// the decoder of the document's text must agree with.
namespace StateDocumentReference {

// All elements or none; absent or not an array is none.
template<typename Record>
QList<Record> list(const JSONValue *value)
{
    QList<Record> records;
    if (!value || !value->isArray())
        return records;
    for (const JSONValue &element : value->toArray()) {
        std::optional<Record> record = Record::fromJson(element);
        if (!record)
            return {};
        records.append(std::move(*record));
    }
    return records;
}

// Nullopt when the document fails as a whole: not an object, a bad "self" or "handle".
inline std::optional<PanelState> read(const JSONValue &document)
{
    if (!document.isObject())
        return std::nullopt;
    PanelState state;
    if (const JSONValue *self = document.find(u"self"); self && !self->isNull()) {
        state.selfInfo = SelfInfo::fromJson(*self);
        if (!state.selfInfo)
            return std::nullopt;
    }
    if (const JSONValue *handle = document.find(u"handle"); handle && !handle->isNull()) {
        if (!handle->isString())
            return std::nullopt;
        state.handle = handle->toString();
    }
    state.contacts = list<Contact>(document.find(u"contacts"));
    state.messages = list<Message>(document.find(u"messages"));
    state.pending = list<PendingConnect>(document.find(u"pending"));
    return state;
}

namespace detail {

// Where a value stands in the document, as far as the depth rule cares.
enum class Place { root, messageList, message, content, other };

// The place of `child`, a member under `key` (none for an element) of a container at `parent`.
inline Place placeOf(Place parent, const std::string *key, const nlohmann::json &child)
{
    switch (parent) {
    case Place::root:
        return key && *key == "messages" && child.is_array() ? Place::messageList : Place::other;
    case Place::messageList:
        return child.is_object() ? Place::message : Place::other;
    case Place::message:
        return key && *key == "content" ? Place::content : Place::other;
    case Place::content:
        return Place::content;
    case Place::other:
        break;
    }
    return Place::other;
}

// Nullopt for a container past the depth bound outside a message's content; inside it, null.
inline std::optional<JSONValue> tree(const nlohmann::json &json, int depth, Place place)
{
    const bool container = json.is_array() || json.is_object();
    if (container && depth > JSONValue::maximumDepth)
        return place == Place::content ? std::optional(JSONValue()) : std::nullopt;
    if (json.is_array()) {
        JSONValue::Array elements;
        for (const nlohmann::json &element : json) {
            std::optional<JSONValue> value = tree(element, depth + 1, placeOf(place, nullptr, element));
            if (!value)
                return std::nullopt;
            elements.push_back(std::move(*value));
        }
        return JSONValue::fromArray(std::move(elements));
    }
    if (json.is_object()) {
        JSONValue::Object members;
        for (const auto &[key, member] : json.items()) {
            std::optional<JSONValue> value = tree(member, depth + 1, placeOf(place, &key, member));
            if (!value)
                return std::nullopt;
            members.emplace_back(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())), std::move(*value));
        }
        return JSONValue::fromObject(std::move(members));
    }
    if (json.is_boolean())
        return JSONValue::fromBool(json.get<bool>());
    if (json.is_number())
        return JSONValue::fromNumber(json.get<double>());
    if (json.is_string()) {
        const std::string &text = json.get_ref<const std::string &>();
        return JSONValue::fromString(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    return JSONValue();
}

} // namespace detail

// The document's text as nlohmann reads it, a container nested past JSONValue::maximumDepth inside a
// message's content read as null; nullopt when the text is not JSON or nests too deeply elsewhere.
inline std::optional<JSONValue> documentTree(const QByteArray &text)
{
    if (text.contains('\0'))
        return std::nullopt; // nlohmann would take it for the end of the text
    const nlohmann::json json = nlohmann::json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return detail::tree(json, 1, detail::Place::root);
}

} // namespace StateDocumentReference
