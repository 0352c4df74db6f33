#include "intents/DoctorIntent.h"

#include "app/Log.h"
#include "common/Text.h"
#include "intents/AnswerRecords.h"

using namespace Qt::Literals::StringLiterals;
using AnswerRecords::DoctorIntent::DoctorReport;

ActionDeclaration DoctorIntent::declaration()
{
    return {
        .type = QStringLiteral("DoctorIntent"),
        .title = QStringLiteral("运行体检"),
        .parameters = {},
        .summary = std::nullopt,
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> DoctorIntent::perform(IntentRun run)
{
    const QStringList arguments = {u"doctor"_s, u"--json"_s};
    const DoctorReport report = co_await run.runJSON<DoctorReport>(arguments);

    Log::intents().info(u"DoctorIntent: ok="_s + Text::boolText(report.ok));
    co_return IntentResult::result(report.ok ? u"体检通过：连通性 / 身份 / 监听都正常。"_s
                                             : u"体检发现问题，建议在终端跑 quillmote doctor 查看详情。"_s);
}
