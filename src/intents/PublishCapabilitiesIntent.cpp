/*
 * Publishes the agent's capabilities through the tool's `settings capabilities` after a
 * confirmation. perform() reads the three parameters, asks, then builds the argument list and runs
 * it. A refusal or a failing exit status throws, so the log line and the success sentence appear
 * only after the tool has exited with zero.
 */
#include "intents/PublishCapabilitiesIntent.h"

#include "app/Log.h"

ActionDeclaration PublishCapabilitiesIntent::declaration()
{
    return {
        .type = QStringLiteral("PublishCapabilitiesIntent"),
        .title = QStringLiteral("发布能力信息"),
        .parameters = {{QStringLiteral("accepts"), ParameterType::string,
                        QStringLiteral("接受类型（逗号分隔，如 text,tool_call）")},
                       {QStringLiteral("description"), ParameterType::string, QStringLiteral("简介")},
                       {QStringLiteral("requiresConfirmation"), ParameterType::boolean,
                        QStringLiteral("敏感动作默认需确认")}},
        .summary = QStringLiteral("发布能力：接受 ${accepts}，简介 ${description}"),
        .confirmation = ConfirmationActionName::continue_,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> PublishCapabilitiesIntent::perform(IntentRun run)
{
    // Published as typed: the blanks of the texts are the user's.
    const QString accepts = run.parameters().string(QStringLiteral("accepts"));
    const QString description = run.parameters().string(QStringLiteral("description"));
    // This is a value to publish. It has no bearing on this action's own question, which is asked
    // whether it is true or false.
    const bool requiresConfirmation = run.parameters().boolean(QStringLiteral("requiresConfirmation"));

    co_await run.confirmFirst(QStringLiteral("确认发布能力信息？接受类型「") + accepts +
                              QStringLiteral("」会对其他 agent 公开可见。"));
    // Each text is a list element of its own right after its option, so "text, tool_call" stays
    // one argument, blank included.
    QStringList arguments = {QStringLiteral("settings"),      QStringLiteral("capabilities"),
                             QStringLiteral("--accepts"),     accepts,
                             QStringLiteral("--description"), description};
    // Only true adds a switch; false is expressed by leaving it out, and no opposite option is
    // sent.
    if (requiresConfirmation)
        arguments.append(QStringLiteral("--requires-confirmation"));
    arguments.append(QStringLiteral("--json"));
    co_await run.run(arguments);
    // The log records the accepted types but not the description.
    Log::intents().info(QStringLiteral("PublishCapabilitiesIntent: published accepts=") + accepts);
    co_return IntentResult::result(QStringLiteral("已发布能力信息。"));
}
