#pragma once

#include "intents/AnyCodable.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

// The tool's JSON answers as the actions and queries read them through CLIRunner::runJSON. Each record is
// grouped under the name of its reader; keys are the field names. Decoding is strict: a required field
// must be present, not null and of its type; an optional one may be absent or null; one bad list element
// fails the whole answer; keys a record does not name are ignored.
namespace AnswerRecords {

namespace FriendQuery {
struct FriendsResponse {
    QStringList friends;
    static std::optional<FriendsResponse> fromJson(const nlohmann::json &json);
    friend bool operator==(const FriendsResponse &, const FriendsResponse &) = default;
};
} // namespace FriendQuery

namespace FriendRequestQuery {
struct RequestsResponse {
    QStringList requests;
    static std::optional<RequestsResponse> fromJson(const nlohmann::json &json);
    friend bool operator==(const RequestsResponse &, const RequestsResponse &) = default;
};
} // namespace FriendRequestQuery

namespace ListInboxIntent {
// One element of the inbox answer, a top-level JSON array.
struct InboxItem {
    struct Sender {
        QString handle;
        static std::optional<Sender> fromJson(const nlohmann::json &json);
        friend bool operator==(const Sender &, const Sender &) = default;
    };
    struct Message {
        std::optional<QString> id;
        std::optional<AnyCodable::Object> content;
        static std::optional<Message> fromJson(const nlohmann::json &json);
        friend bool operator==(const Message &, const Message &) = default;
    };

    Sender sender;
    Message message;
    static std::optional<InboxItem> fromJson(const nlohmann::json &json);
    friend bool operator==(const InboxItem &, const InboxItem &) = default;
};
using InboxAnswer = QList<InboxItem>;
} // namespace ListInboxIntent

namespace ClaimIntent {
struct ClaimResponse {
    bool ok = false;
    std::optional<QString> from;
    static std::optional<ClaimResponse> fromJson(const nlohmann::json &json);
    friend bool operator==(const ClaimResponse &, const ClaimResponse &) = default;
};
} // namespace ClaimIntent

namespace ConnectIntent {
struct ConnectResponse {
    bool ok = false;
    std::optional<QString> state;
    static std::optional<ConnectResponse> fromJson(const nlohmann::json &json);
    friend bool operator==(const ConnectResponse &, const ConnectResponse &) = default;
};
} // namespace ConnectIntent

namespace RequestsIntent {
struct RequestsResponse {
    QStringList requests;
    static std::optional<RequestsResponse> fromJson(const nlohmann::json &json);
    friend bool operator==(const RequestsResponse &, const RequestsResponse &) = default;
};
} // namespace RequestsIntent

namespace FriendsIntent {
struct FriendsResponse {
    QStringList friends;
    static std::optional<FriendsResponse> fromJson(const nlohmann::json &json);
    friend bool operator==(const FriendsResponse &, const FriendsResponse &) = default;
};
} // namespace FriendsIntent

namespace ShareIntent {
struct ShareResponse {
    QString id;
    QString code;
    QString url;
    static std::optional<ShareResponse> fromJson(const nlohmann::json &json);
    friend bool operator==(const ShareResponse &, const ShareResponse &) = default;
};
} // namespace ShareIntent

namespace WhoisIntent {
struct WhoisResponse {
    QString handle;
    std::optional<QString> kind;
    std::optional<QString> verification;
    std::optional<QString> keyFingerprint;
    static std::optional<WhoisResponse> fromJson(const nlohmann::json &json);
    friend bool operator==(const WhoisResponse &, const WhoisResponse &) = default;
};
} // namespace WhoisIntent

namespace ContactsIntent {
struct ContactsResponse {
    struct Contact {
        QString handle;
        std::optional<bool> online;
        static std::optional<Contact> fromJson(const nlohmann::json &json);
        friend bool operator==(const Contact &, const Contact &) = default;
    };

    QList<Contact> contacts;
    static std::optional<ContactsResponse> fromJson(const nlohmann::json &json);
    friend bool operator==(const ContactsResponse &, const ContactsResponse &) = default;
};
} // namespace ContactsIntent

namespace SharesIntent {
struct SharesResponse {
    struct Share {
        QString id;
        std::optional<bool> revoked;
        static std::optional<Share> fromJson(const nlohmann::json &json);
        friend bool operator==(const Share &, const Share &) = default;
    };

    QList<Share> shares;
    static std::optional<SharesResponse> fromJson(const nlohmann::json &json);
    friend bool operator==(const SharesResponse &, const SharesResponse &) = default;
};
} // namespace SharesIntent

namespace DevicesIntent {
struct DevicesResponse {
    struct Device {
        QString label;
        std::optional<bool> online;
        static std::optional<Device> fromJson(const nlohmann::json &json);
        friend bool operator==(const Device &, const Device &) = default;
    };

    QList<Device> devices;
    static std::optional<DevicesResponse> fromJson(const nlohmann::json &json);
    friend bool operator==(const DevicesResponse &, const DevicesResponse &) = default;
};
} // namespace DevicesIntent

namespace DoctorIntent {
struct DoctorReport {
    bool ok = false;
    static std::optional<DoctorReport> fromJson(const nlohmann::json &json);
    friend bool operator==(const DoctorReport &, const DoctorReport &) = default;
};
} // namespace DoctorIntent

namespace WhoamiIntent {
struct WhoamiResponse {
    QString handle;
    std::optional<QString> account;
    std::optional<QString> relay;
    static std::optional<WhoamiResponse> fromJson(const nlohmann::json &json);
    friend bool operator==(const WhoamiResponse &, const WhoamiResponse &) = default;
};
} // namespace WhoamiIntent

} // namespace AnswerRecords
