#pragma once

#include "intents/Intent.h"

// "运行体检": runs the tool's health check and says whether it passed.
namespace DoctorIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace DoctorIntent
