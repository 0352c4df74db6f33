#include "intents/BlockIntent.h"

#include "app/Log.h"
#include "intents/ActionSupport.h"

using namespace Qt::Literals::StringLiterals;

ActionDeclaration BlockIntent::declaration()
{
    return {
        .type = u"BlockIntent"_s,
        .title = u"屏蔽用户"_s,
        .parameters = {{u"peer"_s, ParameterType::string, u"用户 handle"_s}},
        .summary = u"屏蔽 @${peer}"_s,
        .confirmation = ConfirmationActionName::continue_,
        .gateReason = u"屏蔽用户"_s,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> BlockIntent::perform(IntentRun run)
{
    const QString peer = ActionSupport::typedHandle(run.parameters().string(u"peer"_s));

    co_await run.confirmFirst(u"确认屏蔽 @"_s + peer + u"？屏蔽后对方无法再给你发消息。"_s);
    if (!co_await run.requireOwner())
        co_return IntentResult::gateDenied();
    const QStringList arguments = {u"block"_s, peer, u"--json"_s};
    co_await run.run(arguments);
    Log::intents().info(u"BlockIntent: blocked @"_s + peer);
    co_return IntentResult::result(u"已屏蔽 @"_s + peer + u"。"_s);
}
