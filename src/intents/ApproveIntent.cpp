#include "intents/ApproveIntent.h"

#include "app/Log.h"
#include "intents/ActionSupport.h"

using namespace Qt::Literals::StringLiterals;

ActionDeclaration ApproveIntent::declaration()
{
    return {
        .type = u"ApproveIntent"_s,
        .title = u"通过好友申请"_s,
        .parameters = {{u"peer"_s, ParameterType::string, u"申请人 handle"_s}},
        .summary = u"通过 @${peer} 的好友申请"_s,
        .confirmation = ConfirmationActionName::continue_,
        // The owner's prompt names what is granted, not the action's title.
        .gateReason = u"批准好友申请"_s,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ApproveIntent::perform(IntentRun run)
{
    const QString peer = ActionSupport::typedHandle(run.parameters().string(u"peer"_s));

    co_await run.confirmFirst(u"确认通过 @"_s + peer + u" 的好友申请？通过后对方可以给你发消息。"_s);
    if (!co_await run.requireOwner())
        co_return IntentResult::gateDenied();
    const QStringList arguments = {u"accept"_s, peer, u"--json"_s, u"--yes"_s};
    co_await run.run(arguments);
    Log::intents().info(u"ApproveIntent: accepted @"_s + peer);
    co_return IntentResult::result(u"已通过 @"_s + peer + u" 的好友申请。"_s);
}
