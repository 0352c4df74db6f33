/*
 * Declares and carries out the approval of a friend request. The order in perform matters: the
 * user confirms, the owner check passes, and only then does the tool run, so stopping at either
 * step changes nothing.
 */
#include "intents/ApproveIntent.h"

#include "app/Log.h"
#include "intents/ActionSupport.h"

ActionDeclaration ApproveIntent::declaration()
{
    return {
        .type = QStringLiteral("ApproveIntent"),
        .title = QStringLiteral("通过好友申请"),
        .parameters = {{QStringLiteral("peer"), ParameterType::string, QStringLiteral("申请人 handle")}},
        .summary = QStringLiteral("通过 @${peer} 的好友申请"),
        .confirmation = ConfirmationActionName::continue_,
        // The owner's prompt names what is granted, not the action's title.
        .gateReason = QStringLiteral("批准好友申请"),
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ApproveIntent::perform(IntentRun run)
{
    // The prompt, the command, the log and the result all use this trimmed handle, so the user
    // confirms exactly what is sent.
    const QString peer = ActionSupport::typedHandle(run.parameters().string(QStringLiteral("peer")));

    co_await run.confirmFirst(QStringLiteral("确认通过 @") + peer +
                              QStringLiteral(" 的好友申请？通过后对方可以给你发消息。"));
    if (!co_await run.requireOwner())
        co_return IntentResult::gateDenied();
    const QStringList arguments = {QStringLiteral("accept"), peer, QStringLiteral("--json"), QStringLiteral("--yes")};
    // The answer is not read; success is reported once this call returns without throwing.
    co_await run.run(arguments);
    Log::intents().info(QStringLiteral("ApproveIntent: accepted @") + peer);
    co_return IntentResult::result(QStringLiteral("已通过 @") + peer + QStringLiteral(" 的好友申请。"));
}
