#include "intents/ReplyIntent.h"

#include "app/Log.h"

using namespace Qt::Literals::StringLiterals;

ActionDeclaration ReplyIntent::declaration()
{
    return {
        .type = u"ReplyIntent"_s,
        .title = u"回复好友"_s,
        .parameters = {{u"friend"_s, ParameterType::friendEntity, u"好友"_s},
                       {u"text"_s, ParameterType::string, u"回复内容"_s}},
        .summary = u"回复 ${friend}：${text}"_s,
        .confirmation = ConfirmationActionName::send,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ReplyIntent::perform(IntentRun run)
{
    const QString id = run.parameters().friendEntity(u"friend"_s).id;
    const QString text = run.parameters().string(u"text"_s);

    co_await run.confirmFirst(u"确认回复 @"_s + id + u"："_s + text);
    const QStringList arguments = {u"send"_s, id, text, u"--json"_s, u"--yes"_s};
    co_await run.run(arguments);
    Log::intents().info(u"ReplyIntent: replied to @"_s + id);
    co_return IntentResult::result(u"已回复 @"_s + id + u"。"_s);
}
