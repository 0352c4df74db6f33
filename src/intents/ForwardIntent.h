#pragma once

#include "intents/Intent.h"

// "转发到设备": forwards one message, named by its id, to one of the user's devices, after the user confirms it.
namespace ForwardIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace ForwardIntent
