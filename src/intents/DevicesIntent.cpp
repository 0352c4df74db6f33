/*
 * Runs the tool's `devices --json` and boils the answer down to two numbers, the paired devices
 * and those online. The result is a sentence alone: the devices themselves are not handed out as
 * entities. It asks for no confirmation or owner check, and a CLIError passes out of perform() as
 * AppIntentError::Unrecoverable.
 */
#include "intents/DevicesIntent.h"

#include "app/Log.h"
#include "intents/AnswerRecords.h"

#include <algorithm>

using AnswerRecords::DevicesIntent::DevicesResponse;

ActionDeclaration DevicesIntent::declaration()
{
    return {
        .type = QStringLiteral("DevicesIntent"),
        .title = QStringLiteral("我的设备"),
        .parameters = {},
        .summary = std::nullopt,
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> DevicesIntent::perform(IntentRun run)
{
    const QStringList arguments = {QStringLiteral("devices"), QStringLiteral("--json")};
    const DevicesResponse answer = co_await run.runJSON<DevicesResponse>(arguments);
    const qsizetype total = answer.devices.size();
    // A device without an online flag counts as offline.
    const qsizetype online = std::ranges::count_if(
        answer.devices, [](const DevicesResponse::Device &device) { return device.online == true; });

    Log::intents().info(QStringLiteral("DevicesIntent: %1 device(s), %2 online").arg(total).arg(online));
    // Checked after the log line, so a run without devices is logged too, as 0 and 0; only the
    // sentence differs.
    if (total == 0)
        co_return IntentResult::result(QStringLiteral("还没有配对的设备。"));
    co_return IntentResult::result(QStringLiteral("共 %1 台设备，%2 台在线。").arg(total).arg(online));
}
