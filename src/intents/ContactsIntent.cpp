#include "intents/ContactsIntent.h"

#include "app/Log.h"
#include "intents/ActionSupport.h"
#include "intents/AnswerRecords.h"
#include "intents/FriendEntity.h"

using namespace Qt::Literals::StringLiterals;

ActionDeclaration ContactsIntent::declaration()
{
    return {
        .type = u"ContactsIntent"_s,
        .title = u"联系人状态"_s,
        .parameters = {},
        .summary = std::nullopt,
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ContactsIntent::perform(IntentRun run)
{
    const QStringList arguments = {u"contacts"_s, u"--json"_s};
    const auto answer = co_await run.runJSON<AnswerRecords::ContactsIntent::ContactsResponse>(arguments);
    // Every contact, online or not, in the tool's order; only an `online` of true counts as online.
    QList<FriendEntity> entities;
    qsizetype online = 0;
    for (const auto &contact : answer.contacts) {
        entities.append(FriendEntity{contact.handle});
        if (contact.online.value_or(false))
            ++online;
    }
    const qsizetype count = entities.size();
    Log::intents().info(u"ContactsIntent: %1 contact(s), %2 online"_s.arg(count).arg(online));
    co_return IntentResult::result(ActionSupport::entityArray(entities),
                                   count > 0 ? u"共 %1 位联系人，%2 位在线。"_s.arg(count).arg(online)
                                             : u"还没有联系人。"_s);
}
