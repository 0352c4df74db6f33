#pragma once

#include "intents/Intent.h"

// "发送消息": sends a text to a friend through the tool's `send`, after the user confirms it.
namespace SendMessageIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace SendMessageIntent
