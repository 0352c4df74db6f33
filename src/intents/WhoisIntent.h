#pragma once

#include "intents/Intent.h"

// "查询用户": looks up a typed handle through the tool's `whois` and shows what the network knows of it.
namespace WhoisIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace WhoisIntent
