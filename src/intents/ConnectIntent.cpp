#include "intents/ConnectIntent.h"

#include "app/Log.h"
#include "common/Text.h"
#include "intents/ActionSupport.h"
#include "intents/AnswerRecords.h"

using namespace Qt::Literals::StringLiterals;

ActionDeclaration ConnectIntent::declaration()
{
    return {
        .type = u"ConnectIntent"_s,
        .title = u"发起好友申请"_s,
        .parameters = {{u"peer"_s, ParameterType::string, u"对方 handle"_s}},
        .summary = u"向 @${peer} 发起好友申请"_s,
        .confirmation = ConfirmationActionName::continue_,
        .gateReason = u"发起好友申请"_s,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ConnectIntent::perform(IntentRun run)
{
    const QString peer = ActionSupport::typedHandle(run.parameters().string(u"peer"_s));

    co_await run.confirmFirst(u"确认向 @"_s + peer + u" 发起好友申请？"_s);
    if (!co_await run.requireOwner())
        co_return IntentResult::gateDenied();
    const QStringList arguments = {u"connect"_s, peer, u"--json"_s, u"--yes"_s};
    // An answer with ok false is the tool's own "no", a normal result; `state` plays no part.
    const auto answer = co_await run.runJSON<AnswerRecords::ConnectIntent::ConnectResponse>(arguments);
    Log::intents().info(u"ConnectIntent: connect @"_s + peer + u" ok="_s + Text::boolText(answer.ok));
    co_return IntentResult::result(answer.ok ? u"已向 @"_s + peer + u" 发起好友申请，等待对方通过。"_s
                                             : u"未能向 @"_s + peer + u" 发起好友申请。"_s);
}
