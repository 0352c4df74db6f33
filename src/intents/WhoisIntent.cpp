/*
 * Looks up one user through the tool and builds a short text from the answer. The typed handle
 * goes through typedHandle before it becomes a tool argument, and the decoded answer alone
 * supplies what is shown.
 */
#include "intents/WhoisIntent.h"

#include "app/Log.h"
#include "intents/ActionSupport.h"
#include "intents/AnswerRecords.h"

ActionDeclaration WhoisIntent::declaration()
{
    return {
        .type = QStringLiteral("WhoisIntent"),
        .title = QStringLiteral("查询用户"),
        .parameters = {{QStringLiteral("peer"), ParameterType::string, QStringLiteral("用户 handle")}},
        .summary = QStringLiteral("查询 @${peer}"),
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> WhoisIntent::perform(IntentRun run)
{
    const QString peer = ActionSupport::typedHandle(run.parameters().string(QStringLiteral("peer")));

    const QStringList arguments = {QStringLiteral("whois"), peer, QStringLiteral("--json")};
    const auto answer = co_await run.runJSON<AnswerRecords::WhoisIntent::WhoisResponse>(arguments);
    // The tool's handle, which may differ from the typed one; each further part only when the tool gave it.
    QString dialog = u'@' + answer.handle;
    // Handle "lin" with kind "bot" and no verification gives "@lin · bot"; a fingerprint would
    // follow on a line of its own.
    if (answer.kind)
        dialog += QStringLiteral(" · ") + *answer.kind;
    if (answer.verification)
        dialog += QStringLiteral(" · ") + *answer.verification;
    if (answer.keyFingerprint)
        dialog += QStringLiteral("\n指纹 ") + *answer.keyFingerprint;
    // The log keeps a "?" for a missing kind, while the dialog leaves the part out.
    Log::intents().info(QStringLiteral("WhoisIntent: @") + answer.handle + QStringLiteral(" kind=") +
                        answer.kind.value_or(QStringLiteral("?")));
    co_return IntentResult::result(dialog);
}
