#pragma once

#include "intents/Intent.h"

// "解除好友": ends the friendship with a chosen friend through the tool's `unfriend`, after the user confirms
// it and the owner check passes.
namespace UnfriendIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace UnfriendIntent
