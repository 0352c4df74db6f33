/*
 * Builds the declaration of a one-switch action and its coroutine. The boolean becomes "on" or
 * "off", is confirmed, and goes to the tool as a settings command, after which the dialog text
 * reports the new state.
 */
#include "intents/AcceptStrangersIntent.h"

#include "app/Log.h"

ActionDeclaration AcceptStrangersIntent::declaration()
{
    return {
        .type = QStringLiteral("AcceptStrangersIntent"),
        .title = QStringLiteral("陌生人消息开关"),
        .parameters = {{QStringLiteral("enabled"), ParameterType::boolean, QStringLiteral("开启")}},
        .summary = QStringLiteral("设置陌生人消息开关：${enabled}"),
        .confirmation = ConfirmationActionName::continue_,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> AcceptStrangersIntent::perform(IntentRun run)
{
    const bool enabled = run.parameters().boolean(QStringLiteral("enabled"));
    const QString state = enabled ? QStringLiteral("on") : QStringLiteral("off");

    // The result is not tested, so a declined confirmation has to leave by exception; that keeps
    // the tool from running below.
    co_await run.confirmFirst(enabled ? QStringLiteral("确认开启「接收陌生人消息」？非好友可发 1 条破冰消息。")
                                      : QStringLiteral("确认关闭「接收陌生人消息」？只有好友能给你发消息。"));
    // Held in a local because g++ 12 rejects a braced list inside a co_await operand.
    const QStringList arguments = {QStringLiteral("settings"), QStringLiteral("accept-strangers"), state,
                                   QStringLiteral("--json")};
    co_await run.run(arguments);
    Log::intents().info(QStringLiteral("AcceptStrangersIntent: set ") + state);
    co_return IntentResult::result(enabled ? QStringLiteral("已开启接收陌生人消息。")
                                           : QStringLiteral("已关闭接收陌生人消息。"));
}
