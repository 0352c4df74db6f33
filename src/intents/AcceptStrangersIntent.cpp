#include "intents/AcceptStrangersIntent.h"

#include "app/Log.h"

using namespace Qt::Literals::StringLiterals;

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
    const bool enabled = run.parameters().boolean(u"enabled"_s);
    const QString state = enabled ? u"on"_s : u"off"_s;

    co_await run.confirmFirst(enabled ? u"确认开启「接收陌生人消息」？非好友可发 1 条破冰消息。"_s
                                      : u"确认关闭「接收陌生人消息」？只有好友能给你发消息。"_s);
    const QStringList arguments = {u"settings"_s, u"accept-strangers"_s, state, u"--json"_s};
    co_await run.run(arguments);
    Log::intents().info(u"AcceptStrangersIntent: set "_s + state);
    co_return IntentResult::result(enabled ? u"已开启接收陌生人消息。"_s : u"已关闭接收陌生人消息。"_s);
}
