/*
 * Declares the action that revokes a share and carries it out: one trimmed id goes through the
 * confirmation, the tool's share-revoke, the log and the answer.
 */
#include "intents/RevokeShareIntent.h"

#include "app/Log.h"
#include "common/Text.h"

ActionDeclaration RevokeShareIntent::declaration()
{
    // The underscore in continue_ is there because continue is a C++ keyword.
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
    // Trimmed before its first use, so the id the user confirms is exactly the one passed to the
    // tool.
    const QString id = Text::trimWhitespaceAndNewlines(run.parameters().string(QStringLiteral("shareId")));

    // Must come before the run, since revoking deletes the content on the server.
    co_await run.confirmFirst(QStringLiteral("确认撤销分享 ") + id + QStringLiteral("？服务器上的内容会被删除。"));
    const QStringList arguments = {QStringLiteral("share-revoke"), id, QStringLiteral("--json")};
    co_await run.run(arguments);
    Log::intents().info(QStringLiteral("RevokeShareIntent: revoked ") + id);
    co_return IntentResult::result(QStringLiteral("已撤销分享 ") + id + QStringLiteral("。"));
}
