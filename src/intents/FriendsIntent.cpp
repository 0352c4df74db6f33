/*
 * Runs the tool's `friends --json` and answers with one FriendEntity per handle and a sentence
 * with their number. It calls runJSON() itself and does not go through FriendQuery, which turns a
 * failed run into an empty list. Here a CLIError reaches the caller as
 * AppIntentError::Unrecoverable, so a failure is not reported as having no friends.
 */
#include "intents/FriendsIntent.h"

#include "app/Log.h"
#include "intents/ActionSupport.h"
#include "intents/AnswerRecords.h"
#include "intents/FriendEntity.h"

ActionDeclaration FriendsIntent::declaration()
{
    return {
        .type = QStringLiteral("FriendsIntent"),
        .title = QStringLiteral("我的好友"),
        .parameters = {},
        .summary = std::nullopt,
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> FriendsIntent::perform(IntentRun run)
{
    const QStringList arguments = {QStringLiteral("friends"), QStringLiteral("--json")};
    const auto answer = co_await run.runJSON<AnswerRecords::FriendsIntent::FriendsResponse>(arguments);
    // One entity per handle, in the tool's order, duplicates kept.
    QList<FriendEntity> entities;
    for (const QString &handle : answer.friends)
        entities.append(FriendEntity{handle});
    const qsizetype count = entities.size();
    Log::intents().info(QStringLiteral("FriendsIntent: %1 friend(s)").arg(count));
    // The entity array is passed for an empty list as well; only the sentence changes, to one that
    // names the action for adding a friend.
    co_return IntentResult::result(ActionSupport::entityArray(entities),
                                   count > 0 ? QStringLiteral("你有 %1 位好友。").arg(count)
                                             : QStringLiteral("你还没有好友。用「发起好友申请」添加一位。"));
}
