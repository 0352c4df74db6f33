#pragma once

#include "intents/Intent.h"

// "撤销分享": withdraws one share, named by its id, after the user confirms it.
namespace RevokeShareIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace RevokeShareIntent
