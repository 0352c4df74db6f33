/*
 * Runs the tool's `doctor --json` and turns the report's `ok` into one of two fixed sentences. An
 * `ok` of false is still a normal result that sends the user to the terminal for details. Only a
 * CLIError from the run itself ends perform() with an exception, mapped by runJSON().
 */
#include "intents/DoctorIntent.h"

#include "app/Log.h"
#include "common/Text.h"
#include "intents/AnswerRecords.h"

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
    const QStringList arguments = {QStringLiteral("doctor"), QStringLiteral("--json")};
    const DoctorReport report = co_await run.runJSON<DoctorReport>(arguments);

    Log::intents().info(QStringLiteral("DoctorIntent: ok=") + Text::boolText(report.ok));
    co_return IntentResult::result(report.ok
                                       ? QStringLiteral("体检通过：连通性 / 身份 / 监听都正常。")
                                       : QStringLiteral("体检发现问题，建议在终端跑 quillmote doctor 查看详情。"));
}
