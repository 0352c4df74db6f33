#pragma once

#include "intents/EntityTypeDisplay.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

// One message of the inbox action's result: its identifier, the sender's handle (without "@") and a text
// made from its content. Its query resolves nothing, so such entities exist only as results.
struct InboxMessageEntity {
    QString id;
    QString sender;
    QString body;

    QString title() const { return u'@' + sender; }
    QString subtitle() const { return body; }
    // {"id", "title", "subtitle"}: how the action host hands the entity out.
    nlohmann::json toJson() const;

    // How a front names this kind of entity.
    static EntityTypeDisplay typeDisplay()
    {
        return {QStringLiteral("InboxMessageEntity"), QStringLiteral("收件箱消息"), std::nullopt};
    }

    friend bool operator==(const InboxMessageEntity &, const InboxMessageEntity &) = default;
};

// Offers and resolves no inbox message: an identifier kept from an earlier run stands for nothing.
struct InboxMessageQuery {
    QCoro::Task<QList<InboxMessageEntity>> entities(QStringList) const { co_return {}; }
    QCoro::Task<QList<InboxMessageEntity>> suggestedEntities() const { co_return {}; }
};
