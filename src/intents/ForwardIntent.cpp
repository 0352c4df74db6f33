#include "intents/ForwardIntent.h"

#include "app/Log.h"
#include "common/Text.h"

using namespace Qt::Literals::StringLiterals;

ActionDeclaration ForwardIntent::declaration()
{
    return {
        .type = QStringLiteral("ForwardIntent"),
        .title = QStringLiteral("转发到设备"),
        .parameters = {{QStringLiteral("messageId"), ParameterType::string, QStringLiteral("消息 ID")},
                       {QStringLiteral("label"), ParameterType::string, QStringLiteral("设备 label")}},
        .summary = QStringLiteral("把消息 ${messageId} 转发到设备「${label}」"),
        .confirmation = ConfirmationActionName::continue_,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ForwardIntent::perform(IntentRun run)
{
    const QString id = Text::trimWhitespaceAndNewlines(run.parameters().string(u"messageId"_s));
    const QString label = Text::trimWhitespaceAndNewlines(run.parameters().string(u"label"_s));

    co_await run.confirmFirst(u"确认把消息 "_s + id + u" 转发到设备「"_s + label + u"」？"_s);
    const QStringList arguments = {u"forward"_s, id, label, u"--json"_s};
    co_await run.run(arguments);
    Log::intents().info(u"ForwardIntent: forwarded "_s + id + u" → "_s + label);
    co_return IntentResult::result(u"已转发到设备「"_s + label + u"」。"_s);
}
