/*
 * Fetches the pending friend requests as JSON, wraps each handle in an entity and answers with
 * both the entities and a sentence that counts them.
 */
#include "intents/RequestsIntent.h"

#include "app/Log.h"
#include "intents/ActionSupport.h"
#include "intents/AnswerRecords.h"
#include "intents/FriendRequestEntity.h"

ActionDeclaration RequestsIntent::declaration()
{
    // With no parameters declared, a shortcut for this action opens no ParameterDialog and goes
    // straight to perform.
    return {
        .type = QStringLiteral("RequestsIntent"),
        .title = QStringLiteral("查看好友申请"),
        .parameters = {},
        .summary = std::nullopt,
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> RequestsIntent::perform(IntentRun run)
{
    const QStringList arguments = {QStringLiteral("requests"), QStringLiteral("--json")};
    const auto answer = co_await run.runJSON<AnswerRecords::RequestsIntent::RequestsResponse>(arguments);
    // One entity per handle, in the tool's order, duplicates kept.
    QList<FriendRequestEntity> entities;
    for (const QString &handle : answer.requests)
        entities.append(FriendRequestEntity{handle});
    // Counted from the entities, so the number agrees with the returned value: a handle listed
    // twice counts as two.
    const qsizetype count = entities.size();
    Log::intents().info(QStringLiteral("RequestsIntent: %1 pending request(s)").arg(count));
    // The value is built from the entities even when there are none; only the sentence changes.
    co_return IntentResult::result(ActionSupport::entityArray(entities),
                                   count > 0 ? QStringLiteral("有 %1 条待处理好友申请。").arg(count)
                                             : QStringLiteral("没有待处理的好友申请。"));
}
