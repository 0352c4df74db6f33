#pragma once

#include "intents/Intent.h"

// "我的分享": how many shares the user has and how many of them are still valid.
namespace SharesIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace SharesIntent
