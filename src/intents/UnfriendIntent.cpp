/*
 * Ends a friendship by running the tool's unfriend command. The declaration names one friend
 * parameter and hands over perform, which reads the friend's id, asks for confirmation, requires
 * the owner check and only then runs the tool.
 */
#include "intents/UnfriendIntent.h"

#include "app/Log.h"

ActionDeclaration UnfriendIntent::declaration()
{
    return {
        .type = QStringLiteral("UnfriendIntent"),
        .title = QStringLiteral("解除好友"),
        .parameters = {{QStringLiteral("friend"), ParameterType::friendEntity, QStringLiteral("好友")}},
        .summary = QStringLiteral("解除好友 ${friend}"),
        .confirmation = ConfirmationActionName::continue_,
        .gateReason = QStringLiteral("解除好友"),
        .perform = perform,
    };
}

QCoro::Task<IntentResult> UnfriendIntent::perform(IntentRun run)
{
    // The entity's id as the query resolved it; whether it is still a friend is the tool's to say.
    const QString id = run.parameters().friendEntity(QStringLiteral("friend")).id;

    co_await run.confirmFirst(QStringLiteral("确认解除与 @") + id + QStringLiteral(" 的好友关系？"));
    // Comes after the question and before the tool: a refused check returns gateDenied with the
    // friendship untouched.
    if (!co_await run.requireOwner())
        co_return IntentResult::gateDenied();
    const QStringList arguments = {QStringLiteral("unfriend"), id, QStringLiteral("--json")};
    co_await run.run(arguments);
    // Reached only once the awaited tool run has come back.
    Log::intents().info(QStringLiteral("UnfriendIntent: unfriended @") + id);
    co_return IntentResult::result(QStringLiteral("已解除与 @") + id + QStringLiteral(" 的好友关系。"));
}
