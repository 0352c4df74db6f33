#pragma once

#include "intents/Intent.h"

// "创建分享链接": creates a public share link for a text through the tool's `share`, after the user confirms
// it, and returns the link.
namespace ShareIntent {

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace ShareIntent
