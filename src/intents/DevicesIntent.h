#pragma once

#include "intents/Intent.h"

// "我的设备": how many devices are paired with the user and how many of them are online.
namespace DevicesIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace DevicesIntent
