#include "intents/SharesIntent.h"

#include "app/Log.h"
#include "intents/AnswerRecords.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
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
    const QStringList arguments = {u"shares"_s, u"--json"_s};
    const SharesResponse answer = co_await run.runJSON<SharesResponse>(arguments);
    const qsizetype total = answer.shares.size();
    // A share without a revoked flag is still valid.
    const qsizetype valid =
        std::ranges::count_if(answer.shares, [](const SharesResponse::Share &share) { return share.revoked != true; });

    Log::intents().info(u"SharesIntent: %1 share(s)"_s.arg(total));
    if (total == 0)
        co_return IntentResult::result(u"还没有分享。"_s);
    co_return IntentResult::result(u"共 %1 个分享，%2 个有效。"_s.arg(total).arg(valid));
}
