#pragma once

#include "intents/Intent.h"

// "查看好友申请": lists the pending friend requests from the tool's `requests` as FriendRequestEntity values.
namespace RequestsIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace RequestsIntent
