#include "intents/ClaimIntent.h"

#include "app/Log.h"
#include "common/Text.h"
#include "intents/AnswerRecords.h"

ActionDeclaration ClaimIntent::declaration()
{
    return {
        .type = QStringLiteral("ClaimIntent"),
        .title = QStringLiteral("领取分享"),
        .parameters = {{QStringLiteral("shareId"), ParameterType::string, QStringLiteral("分享 ID")},
                       {QStringLiteral("code"), ParameterType::string, QStringLiteral("访问码")}},
        .summary = QStringLiteral("领取分享 ${shareId}（访问码 ${code}）"),
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> ClaimIntent::perform(IntentRun run)
{
    // Both go to the tool exactly as typed; the access code is never logged or shown.
    const QString shareId = run.parameters().string(QStringLiteral("shareId"));
    const QString code = run.parameters().string(QStringLiteral("code"));

    const QStringList arguments = {QStringLiteral("claim"), shareId, code, QStringLiteral("--json")};
    const auto answer = co_await run.runJSON<AnswerRecords::ClaimIntent::ClaimResponse>(arguments);
    Log::intents().info(QStringLiteral("ClaimIntent: ") + shareId + QStringLiteral(" ok=") + Text::boolText(answer.ok));
    // The dialog depends on the creator alone: `ok` only reaches the log line.
    const QString creator = answer.from ? u'@' + *answer.from : QStringLiteral("对方");
    co_return IntentResult::result(QStringLiteral("已领取来自 ") + creator + QStringLiteral(" 的分享。"));
}
