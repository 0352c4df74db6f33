#pragma once

#include "intents/AnswerRecords.h"
#include "intents/EntityTypeDisplay.h"
#include "intents/HandleQuery.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

// A person whose friend request to the user is pending, identified by their handle. Its query is
// FriendRequestQuery.
struct FriendRequestEntity {
    QString id;

    QString title() const { return u'@' + id; }
    // {"id", "title"}: how the action host hands the entity out.
    nlohmann::json toJson() const;

    // How a front names this kind of entity.
    static EntityTypeDisplay typeDisplay()
    {
        return {QStringLiteral("FriendRequestEntity"), QStringLiteral("好友申请"), QStringLiteral(" 条好友申请")};
    }

    friend bool operator==(const FriendRequestEntity &, const FriendRequestEntity &) = default;
};

// The pending requests, from `requests --json`.
struct FriendRequestSource {
    using Entity = FriendRequestEntity;
    using Response = AnswerRecords::FriendRequestQuery::RequestsResponse;
    static QStringList arguments() { return {QStringLiteral("requests"), QStringLiteral("--json")}; }
    static QStringList handles(const Response &response) { return response.requests; }
    static QString failureLine() { return QStringLiteral("FriendRequestQuery: requests --json failed: "); }
};

using FriendRequestQuery = HandleQuery<FriendRequestSource>;
