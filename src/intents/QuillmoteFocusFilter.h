#pragma once

#include "intents/Intent.h"

// "Quillmote 消息过滤": the Focus filter, served like an action. Applying it records its one switch, whether
// Quillmote messages may break through the Focus mode, while the focusFilter setting is on. Nothing in the
// application reads the recorded value.
namespace QuillmoteFocusFilter {

// Where the switch is recorded in the user defaults.
QString allowBreakthroughKey();

// "Quillmote：允许破限" or "Quillmote：跟随专注静音", how a filter with that switch is shown.
QString displayTitle(bool allowBreakthrough);

ActionDeclaration declaration();
// Answers the empty result: no dialog, no value; a switch that could not be recorded fails the action.
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace QuillmoteFocusFilter
