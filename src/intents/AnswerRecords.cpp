/*
 * Turns the tool's parsed JSON answers into typed records, or nullopt when an answer does not fit.
 * Every decoder has the same shape: a local reader takes the fields out by key, the record is
 * built from them in place, and finish() gives the verdict on the reads as a whole. The reads are
 * arguments of finish(), so they have all run before it decides. Records are filled by position,
 * so the reads must stand in the order in which the struct declares its fields.
 */
#include "intents/AnswerRecords.h"

#include "cli/JsonRecordReader.h"

namespace AnswerRecords {

using nlohmann::json;

namespace FriendQuery {
// An empty list is a valid answer: {"friends": []} gives a record without names, while {} gives
// nullopt.
std::optional<FriendsResponse> FriendsResponse::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(FriendsResponse{read.required<QStringList>("friends")});
}
} // namespace FriendQuery

namespace FriendRequestQuery {
std::optional<RequestsResponse> RequestsResponse::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(RequestsResponse{read.required<QStringList>("requests")});
}
} // namespace FriendRequestQuery

namespace ListInboxIntent {
std::optional<InboxItem::Sender> InboxItem::Sender::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(Sender{read.required<QString>("handle")});
}

// Both fields are optional, so an empty object decodes to a Message with neither id nor content.
// Callers must test each before use.
std::optional<InboxItem::Message> InboxItem::Message::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(Message{read.optional<QString>("id"), read.optional<AnyCodable::Object>("content")});
}

// The sender and message objects must both be there, though the message may be empty: {"sender":
// {"handle": "ann"}, "message": {}} is a valid item.
std::optional<InboxItem> InboxItem::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(InboxItem{read.required<Sender>("sender"), read.required<Message>("message")});
}
} // namespace ListInboxIntent

namespace ClaimIntent {
// nullopt means that the answer could not be read, not that the claim was refused: {"ok": false}
// decodes to a record with ok false and no from.
std::optional<ClaimResponse> ClaimResponse::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(ClaimResponse{read.required<bool>("ok"), read.optional<QString>("from")});
}
} // namespace ClaimIntent

namespace ConnectIntent {
// As with a claim, a refusal is a decoded record with ok false. Only an unreadable answer gives
// nullopt.
std::optional<ConnectResponse> ConnectResponse::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(ConnectResponse{read.required<bool>("ok"), read.optional<QString>("state")});
}
} // namespace ConnectIntent

namespace RequestsIntent {
std::optional<RequestsResponse> RequestsResponse::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(RequestsResponse{read.required<QStringList>("requests")});
}
} // namespace RequestsIntent

namespace FriendsIntent {
std::optional<FriendsResponse> FriendsResponse::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(FriendsResponse{read.required<QStringList>("friends")});
}
} // namespace FriendsIntent

namespace ShareIntent {
std::optional<ShareResponse> ShareResponse::fromJson(const json &value)
{
    JsonRecordReader read(value);
    // All three fields are strings, so the compiler would accept them in a wrong order. Keep id,
    // code, url as the struct declares them.
    return read.finish(
        ShareResponse{read.required<QString>("id"), read.required<QString>("code"), read.required<QString>("url")});
}
} // namespace ShareIntent

namespace WhoisIntent {
// Only the handle is needed. The other three are optional strings filled by position, so swapping
// two of them would compile and silently mix up their meaning.
std::optional<WhoisResponse> WhoisResponse::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(WhoisResponse{read.required<QString>("handle"), read.optional<QString>("kind"),
                                     read.optional<QString>("verification"), read.optional<QString>("keyFingerprint")});
}
} // namespace WhoisIntent

namespace ContactsIntent {
// A missing online stays nullopt, which differs from false: unknown is not the same as offline.
std::optional<ContactsResponse::Contact> ContactsResponse::Contact::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(Contact{read.required<QString>("handle"), read.optional<bool>("online")});
}

// Contact is decoded by its own fromJson, so one contact without a handle costs the whole list.
std::optional<ContactsResponse> ContactsResponse::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(ContactsResponse{read.required<QList<Contact>>("contacts")});
}
} // namespace ContactsIntent

namespace SharesIntent {
// Without a revoked key the state stays unknown (nullopt) rather than becoming false.
std::optional<SharesResponse::Share> SharesResponse::Share::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(Share{read.required<QString>("id"), read.optional<bool>("revoked")});
}

std::optional<SharesResponse> SharesResponse::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(SharesResponse{read.required<QList<Share>>("shares")});
}
} // namespace SharesIntent

namespace DevicesIntent {
// The label is the one field a device must have; online keeps three states: true, false and not
// told.
std::optional<DevicesResponse::Device> DevicesResponse::Device::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(Device{read.required<QString>("label"), read.optional<bool>("online")});
}

std::optional<DevicesResponse> DevicesResponse::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(DevicesResponse{read.required<QList<Device>>("devices")});
}
} // namespace DevicesIntent

namespace DoctorIntent {
// A report with ok false is still a successful decode, so callers must look at ok as well as at
// the optional.
std::optional<DoctorReport> DoctorReport::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(DoctorReport{read.required<bool>("ok")});
}
} // namespace DoctorIntent

namespace WhoamiIntent {
std::optional<WhoamiResponse> WhoamiResponse::fromJson(const json &value)
{
    JsonRecordReader read(value);
    return read.finish(WhoamiResponse{read.required<QString>("handle"), read.optional<QString>("account"),
                                      read.optional<QString>("relay")});
}
} // namespace WhoamiIntent

} // namespace AnswerRecords
