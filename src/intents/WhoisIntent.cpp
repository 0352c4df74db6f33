#include "intents/WhoisIntent.h"

#include "app/Log.h"
#include "intents/ActionSupport.h"
#include "intents/AnswerRecords.h"

using namespace Qt::Literals::StringLiterals;

ActionDeclaration WhoisIntent::declaration()
{
    return {
        .type = u"WhoisIntent"_s,
        .title = u"查询用户"_s,
        .parameters = {{u"peer"_s, ParameterType::string, u"用户 handle"_s}},
        .summary = u"查询 @${peer}"_s,
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> WhoisIntent::perform(IntentRun run)
{
    const QString peer = ActionSupport::typedHandle(run.parameters().string(u"peer"_s));

    const QStringList arguments = {u"whois"_s, peer, u"--json"_s};
    const auto answer = co_await run.runJSON<AnswerRecords::WhoisIntent::WhoisResponse>(arguments);
    // The tool's handle, which may differ from the typed one; each further part only when the tool gave it.
    QString dialog = u'@' + answer.handle;
    if (answer.kind)
        dialog += u" · "_s + *answer.kind;
    if (answer.verification)
        dialog += u" · "_s + *answer.verification;
    if (answer.keyFingerprint)
        dialog += u"\n指纹 "_s + *answer.keyFingerprint;
    Log::intents().info(u"WhoisIntent: @"_s + answer.handle + u" kind="_s + answer.kind.value_or(u"?"_s));
    co_return IntentResult::result(dialog);
}
