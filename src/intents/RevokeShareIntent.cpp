#include "intents/RevokeShareIntent.h"

#include "app/Log.h"
#include "common/Text.h"

using namespace Qt::Literals::StringLiterals;

ActionDeclaration RevokeShareIntent::declaration()
{
    return {
        .type = QStringLiteral("RevokeShareIntent"),
        .title = QStringLiteral("撤销分享"),
        .parameters = {{QStringLiteral("shareId"), ParameterType::string, QStringLiteral("分享 ID")}},
        .summary = QStringLiteral("撤销分享 ${shareId}"),
        .confirmation = ConfirmationActionName::continue_,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> RevokeShareIntent::perform(IntentRun run)
{
    const QString id = Text::trimWhitespaceAndNewlines(run.parameters().string(u"shareId"_s));

    co_await run.confirmFirst(u"确认撤销分享 "_s + id + u"？服务器上的内容会被删除。"_s);
    const QStringList arguments = {u"share-revoke"_s, id, u"--json"_s};
    co_await run.run(arguments);
    Log::intents().info(u"RevokeShareIntent: revoked "_s + id);
    co_return IntentResult::result(u"已撤销分享 "_s + id + u"。"_s);
}
