/*
 * Declares the action that sends a message and carries it out: perform reads friend and text, has
 * them confirmed, runs the tool's send and reports the recipient.
 */
#include "intents/SendMessageIntent.h"

#include "app/Log.h"

ActionDeclaration SendMessageIntent::declaration()
{
    return {
        .type = QStringLiteral("SendMessageIntent"),
        .title = QStringLiteral("发送消息"),
        .parameters = {{QStringLiteral("friend"), ParameterType::friendEntity, QStringLiteral("好友")},
                       {QStringLiteral("text"), ParameterType::string, QStringLiteral("内容")}},
        .summary = QStringLiteral("给 ${friend} 发送 ${text}"),
        .confirmation = ConfirmationActionName::send,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> SendMessageIntent::perform(IntentRun run)
{
    // Only the entity's id is used from here on, in the question, the command, the log and the
    // answer.
    const QString id = run.parameters().friendEntity(QStringLiteral("friend")).id;
    // Taken as given, without trimming, so the user confirms the same text that is sent.
    const QString text = run.parameters().string(QStringLiteral("text"));

    co_await run.confirmFirst(QStringLiteral("确认给 @") + id + QStringLiteral(" 发送：") + text);
    // The same arguments as in ReplyIntent::perform; the two actions differ only in their wording,
    // so a change to the command belongs in both.
    const QStringList arguments = {QStringLiteral("send"), id, text, QStringLiteral("--json"), QStringLiteral("--yes")};
    co_await run.run(arguments);
    Log::intents().info(QStringLiteral("SendMessageIntent: sent to @") + id);
    co_return IntentResult::result(QStringLiteral("已发送给 @") + id + QStringLiteral("。"));
}
