#pragma once

#include "intents/Intent.h"

// "屏蔽用户": blocks a typed handle through the tool's `block`, after the user confirms it and the owner
// check passes.
namespace BlockIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace BlockIntent
