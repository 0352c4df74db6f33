#pragma once

#include "intents/Intent.h"

// "我是谁": tells the user's own handle and hands it on as the action's value.
namespace WhoamiIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace WhoamiIntent
