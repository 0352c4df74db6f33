/*
 * Declares the action that sends a text to a device and carries it out: the label and the text are
 * read, confirmed together and passed to the tool's send-self.
 */
#include "intents/SendToDeviceIntent.h"

#include "app/Log.h"
#include "common/Text.h"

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
    // The label names a device, so blanks around it are dropped; the text below is content and
    // keeps its own.
    const QString label = Text::trimWhitespaceAndNewlines(run.parameters().string(QStringLiteral("label")));
    const QString text = run.parameters().string(QStringLiteral("text"));

    // Shows label and text in full before anything is sent, as the tool runs only once this await
    // has returned.
    co_await run.confirmFirst(QStringLiteral("确认把这段内容发到设备「") + label + QStringLiteral("」：") + text);
    const QStringList arguments = {QStringLiteral("send-self"), label, text, QStringLiteral("--json")};
    co_await run.run(arguments);
    // Names the device only; the text stays out of the log.
    Log::intents().info(QStringLiteral("SendToDeviceIntent: sent to device ") + label);
    co_return IntentResult::result(QStringLiteral("已发送到设备「") + label + QStringLiteral("」。"));
}
