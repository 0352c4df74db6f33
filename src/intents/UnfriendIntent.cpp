#include "intents/UnfriendIntent.h"

#include "app/Log.h"

using namespace Qt::Literals::StringLiterals;

ActionDeclaration UnfriendIntent::declaration()
{
    return {
        .type = u"UnfriendIntent"_s,
        .title = u"解除好友"_s,
        .parameters = {{u"friend"_s, ParameterType::friendEntity, u"好友"_s}},
        .summary = u"解除好友 ${friend}"_s,
        .confirmation = ConfirmationActionName::continue_,
        .gateReason = u"解除好友"_s,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> UnfriendIntent::perform(IntentRun run)
{
    // The entity's id as the query resolved it; whether it is still a friend is the tool's to say.
    const QString id = run.parameters().friendEntity(u"friend"_s).id;

    co_await run.confirmFirst(u"确认解除与 @"_s + id + u" 的好友关系？"_s);
    if (!co_await run.requireOwner())
        co_return IntentResult::gateDenied();
    const QStringList arguments = {u"unfriend"_s, id, u"--json"_s};
    co_await run.run(arguments);
    Log::intents().info(u"UnfriendIntent: unfriended @"_s + id);
    co_return IntentResult::result(u"已解除与 @"_s + id + u" 的好友关系。"_s);
}
