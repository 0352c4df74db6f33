#pragma once

#include "intents/Intent.h"

// "通过好友申请": accepts the pending friend request of a typed handle through the tool's `accept`, after the
// user confirms it and the owner check passes.
namespace ApproveIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace ApproveIntent
