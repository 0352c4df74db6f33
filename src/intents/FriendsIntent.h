#pragma once

#include "intents/Intent.h"

// "我的好友": lists the user's friends from the tool's `friends` as FriendEntity values.
namespace FriendsIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace FriendsIntent
