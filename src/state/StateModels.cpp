#include "state/StateModels.h"

#include "state/JSONDocumentReader.h"

#include <array>
#include <string_view>

namespace {

using TreeValue = JSONDocumentReader::TreeValue;

// The reading rules of the state document, written once for both kinds of value that JSONDocumentReader
// hands out.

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
    static constexpr std::array<std::u16string_view, 5> names{u"self", u"handle", u"contacts", u"messages", u"pending"};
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

const PanelState &PanelState::empty()
{
    static const PanelState state;
    return state;
}

std::optional<PanelState> PanelState::decode(const QByteArray &json)
{
    JSONDocumentReader reader(JSONDocumentReader::DeepValues::nullInMessageContent);
    return reader.read(json, [](const auto &document) { return readState(document); });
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
