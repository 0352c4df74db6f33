/*
 * Declares the reply action and carries it out: perform reads the friend and the text, waits for
 * the confirmation, runs the tool's send and answers with a short sentence.
 */
#include "intents/ReplyIntent.h"

#include "app/Log.h"

ActionDeclaration ReplyIntent::declaration()
{
    // The names "friend" and "text" are also the keys that perform reads and the placeholders in
    // the summary, so they change together.
    return {
        .type = QStringLiteral("ReplyIntent"),
        .title = QStringLiteral("回复好友"),
        .parameters = {{QStringLiteral("friend"), ParameterType::friendEntity, QStringLiteral("好友")},
                       {QStringLiteral("text"), ParameterType::string, QStringLiteral("回复内容")}},
        .summary = QStringLiteral("回复 ${friend}：${text}"),
        .confirmation = ConfirmationActionName::send,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ReplyIntent::perform(IntentRun run)
{
    const QString id = run.parameters().friendEntity(QStringLiteral("friend")).id;
    const QString text = run.parameters().string(QStringLiteral("text"));

    // Nothing is checked after this await, so a refusal keeps the message from going out only by
    // leaving perform here.
    co_await run.confirmFirst(QStringLiteral("确认回复 @") + id + QStringLiteral("：") + text);
    const QStringList arguments = {QStringLiteral("send"), id, text, QStringLiteral("--json"), QStringLiteral("--yes")};
    co_await run.run(arguments);
    // The log names the friend but not the text.
    Log::intents().info(QStringLiteral("ReplyIntent: replied to @") + id);
    co_return IntentResult::result(QStringLiteral("已回复 @") + id + QStringLiteral("。"));
}
