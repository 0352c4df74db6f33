#pragma once

#include "state/StateModels.h"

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

} // namespace StateDocumentReference
