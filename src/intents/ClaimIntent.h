#pragma once

#include "intents/Intent.h"

// "领取分享": claims a share by its identifier and access code through the tool's `claim`, at once.
namespace ClaimIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace ClaimIntent
