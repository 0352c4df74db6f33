#include "intents/SendToDeviceIntent.h"

#include "app/Log.h"
#include "common/Text.h"

using namespace Qt::Literals::StringLiterals;

ActionDeclaration SendToDeviceIntent::declaration()
{
    return {
        .type = QStringLiteral("SendToDeviceIntent"),
        .title = QStringLiteral("发到我的设备"),
        .parameters = {{QStringLiteral("label"), ParameterType::string, QStringLiteral("设备 label")},
                       {QStringLiteral("text"), ParameterType::string, QStringLiteral("内容")}},
        .summary = QStringLiteral("发送 ${text} 到设备「${label}」"),
        .confirmation = ConfirmationActionName::send,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> SendToDeviceIntent::perform(IntentRun run)
{
    const QString label = Text::trimWhitespaceAndNewlines(run.parameters().string(u"label"_s));
    const QString text = run.parameters().string(u"text"_s);

    co_await run.confirmFirst(u"确认把这段内容发到设备「"_s + label + u"」："_s + text);
    const QStringList arguments = {u"send-self"_s, label, text, u"--json"_s};
    co_await run.run(arguments);
    Log::intents().info(u"SendToDeviceIntent: sent to device "_s + label);
    co_return IntentResult::result(u"已发送到设备「"_s + label + u"」。"_s);
}
