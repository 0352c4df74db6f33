#include "intents/ClaimIntent.h"

#include "app/Log.h"
#include "common/Text.h"
#include "intents/AnswerRecords.h"

using namespace Qt::Literals::StringLiterals;

ActionDeclaration ClaimIntent::declaration()
{
    return {
        .type = u"ClaimIntent"_s,
        .title = u"领取分享"_s,
        .parameters = {{u"shareId"_s, ParameterType::string, u"分享 ID"_s},
                       {u"code"_s, ParameterType::string, u"访问码"_s}},
        .summary = u"领取分享 ${shareId}（访问码 ${code}）"_s,
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ClaimIntent::perform(IntentRun run)
{
    // Both go to the tool exactly as typed; the access code is never logged or shown.
    const QString shareId = run.parameters().string(u"shareId"_s);
    const QString code = run.parameters().string(u"code"_s);

    const QStringList arguments = {u"claim"_s, shareId, code, u"--json"_s};
    const auto answer = co_await run.runJSON<AnswerRecords::ClaimIntent::ClaimResponse>(arguments);
    Log::intents().info(u"ClaimIntent: "_s + shareId + u" ok="_s + Text::boolText(answer.ok));
    // The dialog depends on the creator alone: `ok` only reaches the log line.
    const QString creator = answer.from ? u'@' + *answer.from : u"对方"_s;
    co_return IntentResult::result(u"已领取来自 "_s + creator + u" 的分享。"_s);
}
