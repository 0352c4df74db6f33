#pragma once

#include "intents/Intent.h"

// "陌生人消息开关": lets people who are not friends message the user, or stops them, after the user confirms.
namespace AcceptStrangersIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace AcceptStrangersIntent
