#pragma once

#include "intents/Intent.h"

// "发起好友申请": sends a friend request to a typed handle through the tool's `connect`, after the user
// confirms it and the owner check passes.
namespace ConnectIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace ConnectIntent
