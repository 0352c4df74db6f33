#pragma once

#include "intents/Intent.h"

// "联系人状态": lists the user's contacts from the tool's `contacts` as FriendEntity values and counts those
// online.
namespace ContactsIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace ContactsIntent
