/*
 * Declares and carries out the blocking of a user. Confirmation comes first, then the owner check,
 * then the tool, so a refusal at either step leaves the user unblocked.
 */
#include "intents/BlockIntent.h"

#include "app/Log.h"
#include "intents/ActionSupport.h"

ActionDeclaration BlockIntent::declaration()
{
    return {
        .type = QStringLiteral("BlockIntent"),
        .title = QStringLiteral("屏蔽用户"),
        .parameters = {{QStringLiteral("peer"), ParameterType::string, QStringLiteral("用户 handle")}},
        .summary = QStringLiteral("屏蔽 @${peer}"),
        .confirmation = ConfirmationActionName::continue_,
        .gateReason = QStringLiteral("屏蔽用户"),
        .perform = perform,
    };
}

QCoro::Task<IntentResult> BlockIntent::perform(IntentRun run)
{
    const QString peer = ActionSupport::typedHandle(run.parameters().string(QStringLiteral("peer")));

    co_await run.confirmFirst(QStringLiteral("确认屏蔽 @") + peer + QStringLiteral("？屏蔽后对方无法再给你发消息。"));
    // A failed owner check ends in a normal result, not an exception, and the command is never
    // started.
    if (!co_await run.requireOwner())
        co_return IntentResult::gateDenied();
    const QStringList arguments = {QStringLiteral("block"), peer, QStringLiteral("--json")};
    // The answer is dropped, so the lines below rely on a failed run throwing.
    co_await run.run(arguments);
    Log::intents().info(QStringLiteral("BlockIntent: blocked @") + peer);
    co_return IntentResult::result(QStringLiteral("已屏蔽 @") + peer + QStringLiteral("。"));
}
