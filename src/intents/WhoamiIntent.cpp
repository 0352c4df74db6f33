#include "intents/WhoamiIntent.h"

#include "app/Log.h"
#include "common/Json.h"
#include "intents/AnswerRecords.h"

using namespace Qt::Literals::StringLiterals;
using AnswerRecords::WhoamiIntent::WhoamiResponse;

ActionDeclaration WhoamiIntent::declaration()
{
    return {
        .type = QStringLiteral("WhoamiIntent"),
        .title = QStringLiteral("我是谁"),
        .parameters = {},
        .summary = std::nullopt,
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> WhoamiIntent::perform(IntentRun run)
{
    const QStringList arguments = {u"whoami"_s, u"--json"_s};
    const WhoamiResponse answer = co_await run.runJSON<WhoamiResponse>(arguments);

    Log::intents().info(u"WhoamiIntent: @"_s + answer.handle);
    co_return IntentResult::result(nlohmann::json(Json::toStd(answer.handle)), u"你是 @"_s + answer.handle + u"。"_s);
}
