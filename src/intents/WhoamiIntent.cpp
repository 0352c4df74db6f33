/*
 * Asks the tool who the user is and returns the handle, both as a value and as a sentence. It
 * takes no parameters and declares no confirmation or gate.
 */
#include "intents/WhoamiIntent.h"

#include "app/Log.h"
#include "common/Json.h"
#include "intents/AnswerRecords.h"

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
    const QStringList arguments = {QStringLiteral("whoami"), QStringLiteral("--json")};
    const WhoamiResponse answer = co_await run.runJSON<WhoamiResponse>(arguments);

    Log::intents().info(QStringLiteral("WhoamiIntent: @") + answer.handle);
    // The value is the bare handle and only the sentence adds the "@": "lin" gives the value "lin"
    // and "你是 @lin。".
    co_return IntentResult::result(nlohmann::json(Json::toStd(answer.handle)),
                                   QStringLiteral("你是 @") + answer.handle + QStringLiteral("。"));
}
