#pragma once

#include "intents/AnswerRecords.h"
#include "intents/EntityTypeDisplay.h"
#include "intents/HandleQuery.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

// A friend of the user, identified by the handle exactly as the tool prints it (without "@"). Its query is
// FriendQuery.
struct FriendEntity {
    QString id;

    QString title() const { return u'@' + id; }
    // {"id", "title"}: how the action host hands the entity out.
    nlohmann::json toJson() const;

    // How a front names this kind of entity.
    static EntityTypeDisplay typeDisplay()
    {
        return {QStringLiteral("FriendEntity"), QStringLiteral("Quillmote 好友"), QStringLiteral(" 位好友")};
    }

    friend bool operator==(const FriendEntity &, const FriendEntity &) = default;
};

// The friends, from `friends --json`.
struct FriendSource {
    using Entity = FriendEntity;
    using Response = AnswerRecords::FriendQuery::FriendsResponse;
    static QStringList arguments() { return {QStringLiteral("friends"), QStringLiteral("--json")}; }
    static QStringList handles(const Response &response) { return response.friends; }
    static QString failureLine() { return QStringLiteral("FriendQuery: friends --json failed: "); }
};

using FriendQuery = HandleQuery<FriendSource>;
