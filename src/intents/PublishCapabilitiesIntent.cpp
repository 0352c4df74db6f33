#include "intents/PublishCapabilitiesIntent.h"

#include "app/Log.h"

using namespace Qt::Literals::StringLiterals;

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
    const QString accepts = run.parameters().string(u"accepts"_s);
    const QString description = run.parameters().string(u"description"_s);
    const bool requiresConfirmation = run.parameters().boolean(u"requiresConfirmation"_s);

    co_await run.confirmFirst(u"确认发布能力信息？接受类型「"_s + accepts + u"」会对其他 agent 公开可见。"_s);
    QStringList arguments = {u"settings"_s, u"capabilities"_s,  u"--accepts"_s,
                             accepts,       u"--description"_s, description};
    if (requiresConfirmation)
        arguments.append(u"--requires-confirmation"_s);
    arguments.append(u"--json"_s);
    co_await run.run(arguments);
    Log::intents().info(u"PublishCapabilitiesIntent: published accepts="_s + accepts);
    co_return IntentResult::result(u"已发布能力信息。"_s);
}
