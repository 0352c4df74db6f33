#pragma once

#include "intents/Intent.h"

// "回复好友": answers a friend through the tool's `send`, after the user confirms it. For the tool a reply is
// a message like any other: it names no message it answers.
namespace ReplyIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace ReplyIntent
