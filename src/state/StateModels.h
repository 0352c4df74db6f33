#pragma once

#include "state/JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The user's own account.
struct SelfInfo {
    QString handle;
    QString fingerprint;
    friend bool operator==(const SelfInfo &, const SelfInfo &) = default;
    // The record as the state document writes it; nullopt when a member is missing or of the wrong type.
    static std::optional<SelfInfo> fromJson(const JSONValue &value);
};

// One contact of the user.
struct Contact {
    QString handle;
    QString fingerprint;
    std::optional<QString> status;
    friend bool operator==(const Contact &, const Contact &) = default;
    // The record as the state document writes it; nullopt when a member is missing or of the wrong type.
    static std::optional<Contact> fromJson(const JSONValue &value);
};

// A connection request waiting for the user.
struct PendingConnect {
    QString handle;
    QString fingerprint;
    friend bool operator==(const PendingConnect &, const PendingConnect &) = default;
    // The record as the state document writes it; nullopt when a member is missing or of the wrong type.
    static std::optional<PendingConnect> fromJson(const JSONValue &value);
};

// One message of any conversation; `id` identifies it.
struct Message {
    QString id;
    QString peer;
    QString direction;
    QString type;
    std::optional<QString> status;
    QString createdAt;
    JSONValue content;
    friend bool operator==(const Message &, const Message &) = default;
    // The record as the state document writes it; nullopt when a member is missing or of the wrong type.
    static std::optional<Message> fromJson(const JSONValue &value);
};

// The web server's state document (GET /api/state).
struct PanelState {
    std::optional<SelfInfo> selfInfo;
    std::optional<QString> handle;
    QList<Contact> contacts;
    QList<Message> messages;
    QList<PendingConnect> pending;

    // No account, no handle, no contacts, messages or requests: the state before the first read.
    static const PanelState &empty();

    // Reads the document; nullopt when it fails as a whole (not JSON, not an object, a bad "self" or
    // "handle"). A list that is absent, not an array or holds one bad element reads as empty.
    static std::optional<PanelState> decode(const QByteArray &json);

    friend bool operator==(const PanelState &, const PanelState &) = default;
};
