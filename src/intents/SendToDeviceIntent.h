#pragma once

#include "intents/Intent.h"

// "发到我的设备": sends a text to one of the user's paired devices, named by its label, after the user
// confirms it.
namespace SendToDeviceIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace SendToDeviceIntent
