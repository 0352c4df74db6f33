#pragma once

#include "intents/Intent.h"

// "发布能力信息": publishes which message types the user's agent accepts, with a short description, after the
// user confirms that the types become public.
namespace PublishCapabilitiesIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace PublishCapabilitiesIntent
