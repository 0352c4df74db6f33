/*
 * Fetches the user's shares as JSON and answers with one sentence giving their total and how many
 * are not revoked; it returns no list of them.
 */
#include "intents/SharesIntent.h"

#include "app/Log.h"
#include "intents/AnswerRecords.h"

#include <algorithm>

using AnswerRecords::SharesIntent::SharesResponse;

ActionDeclaration SharesIntent::declaration()
{
    return {
        .type = QStringLiteral("SharesIntent"),
        .title = QStringLiteral("我的分享"),
        .parameters = {},
        .summary = std::nullopt,
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> SharesIntent::perform(IntentRun run)
{
    const QStringList arguments = {QStringLiteral("shares"), QStringLiteral("--json")};
    const SharesResponse answer = co_await run.runJSON<SharesResponse>(arguments);
    // The total includes revoked shares. Of three shares whose flag is true, false and absent, the
    // total is 3 and the valid count is 2.
    const qsizetype total = answer.shares.size();
    // A share without a revoked flag is still valid.
    const qsizetype valid =
        std::ranges::count_if(answer.shares, [](const SharesResponse::Share &share) { return share.revoked != true; });

    Log::intents().info(QStringLiteral("SharesIntent: %1 share(s)").arg(total));
    // No shares at all get their own sentence instead of two zeros.
    if (total == 0)
        co_return IntentResult::result(QStringLiteral("还没有分享。"));
    // Each arg call fills the lowest remaining marker, so total must come before valid.
    co_return IntentResult::result(QStringLiteral("共 %1 个分享，%2 个有效。").arg(total).arg(valid));
}
