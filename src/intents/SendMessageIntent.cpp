#include "intents/SendMessageIntent.h"

#include "app/Log.h"

using namespace Qt::Literals::StringLiterals;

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
    const QString id = run.parameters().friendEntity(u"friend"_s).id;
    const QString text = run.parameters().string(u"text"_s);

    co_await run.confirmFirst(u"确认给 @"_s + id + u" 发送："_s + text);
    const QStringList arguments = {u"send"_s, id, text, u"--json"_s, u"--yes"_s};
    co_await run.run(arguments);
    Log::intents().info(u"SendMessageIntent: sent to @"_s + id);
    co_return IntentResult::result(u"已发送给 @"_s + id + u"。"_s);
}
