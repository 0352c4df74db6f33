/*
 * Forwards a message through the tool's `forward` once the user has agreed. perform() reads both
 * parameters, shows them in the question and starts the tool only after confirmFirst() returns. A
 * refusal throws out of perform(), so the tool, the log line and the success sentence are not
 * reached.
 */
#include "intents/ForwardIntent.h"

#include "app/Log.h"
#include "common/Text.h"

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
    // Trimmed before the question is built, so the dialog, the arguments and the answer show the
    // same text: " abc\n" is used as "abc" throughout.
    const QString id = Text::trimWhitespaceAndNewlines(run.parameters().string(QStringLiteral("messageId")));
    const QString label = Text::trimWhitespaceAndNewlines(run.parameters().string(QStringLiteral("label")));

    // Joined with + because chained arg() calls would also replace a "%1" that occurs inside the
    // id.
    co_await run.confirmFirst(QStringLiteral("确认把消息 ") + id + QStringLiteral(" 转发到设备「") + label +
                              QStringLiteral("」？"));
    const QStringList arguments = {QStringLiteral("forward"), id, label, QStringLiteral("--json")};
    // The output is not decoded; a zero exit status is what counts as forwarded.
    co_await run.run(arguments);
    Log::intents().info(QStringLiteral("ForwardIntent: forwarded ") + id + QStringLiteral(" → ") + label);
    co_return IntentResult::result(QStringLiteral("已转发到设备「") + label + QStringLiteral("」。"));
}
