/*
 * Declares and carries out the sending of a friend request. After the confirmation and the owner
 * check, the tool's JSON answer is decoded into a record, and its ok field picks the text the user
 * sees.
 */
#include "intents/ConnectIntent.h"

#include "app/Log.h"
#include "common/Text.h"
#include "intents/ActionSupport.h"
#include "intents/AnswerRecords.h"

ActionDeclaration ConnectIntent::declaration()
{
    return {
        .type = QStringLiteral("ConnectIntent"),
        .title = QStringLiteral("发起好友申请"),
        .parameters = {{QStringLiteral("peer"), ParameterType::string, QStringLiteral("对方 handle")}},
        .summary = QStringLiteral("向 @${peer} 发起好友申请"),
        .confirmation = ConfirmationActionName::continue_,
        .gateReason = QStringLiteral("发起好友申请"),
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ConnectIntent::perform(IntentRun run)
{
    // Trimmed once here, so that "@ann" and "ann" lead to the same command and the texts below can
    // add their own "@".
    const QString peer = ActionSupport::typedHandle(run.parameters().string(QStringLiteral("peer")));

    co_await run.confirmFirst(QStringLiteral("确认向 @") + peer + QStringLiteral(" 发起好友申请？"));
    if (!co_await run.requireOwner())
        co_return IntentResult::gateDenied();
    const QStringList arguments = {QStringLiteral("connect"), peer, QStringLiteral("--json"), QStringLiteral("--yes")};
    // An answer with ok false is the tool's own "no", a normal result; `state` plays no part.
    const auto answer = co_await run.runJSON<AnswerRecords::ConnectIntent::ConnectResponse>(arguments);
    // Logged for both outcomes, before the result text is chosen.
    Log::intents().info(QStringLiteral("ConnectIntent: connect @") + peer + QStringLiteral(" ok=") +
                        Text::boolText(answer.ok));
    // Both branches are ordinary results: for "ann", ok true says that the request awaits
    // approval, and ok false says that it could not be sent.
    co_return IntentResult::result(answer.ok ? QStringLiteral("已向 @") + peer +
                                                   QStringLiteral(" 发起好友申请，等待对方通过。")
                                             : QStringLiteral("未能向 @") + peer + QStringLiteral(" 发起好友申请。"));
}
