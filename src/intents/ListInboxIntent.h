#pragma once

#include "intents/AnswerRecords.h"
#include "intents/InboxMessageEntity.h"
#include "intents/Intent.h"

// "查看收件箱": reads the inbox once through the tool's `inbox --once` and returns its messages as
// InboxMessageEntity values.
namespace ListInboxIntent {

// The entity's body made from a message's content: its `text` when that is a string, whole; else the first
// 120 characters of the content's compact JSON; "（无文本内容）" without content.
QString body(const std::optional<AnyCodable::Object> &content);
// The entity of one item; a message without id gets a fresh upper-case UUID.
InboxMessageEntity entity(const AnswerRecords::ListInboxIntent::InboxItem &item);

ActionDeclaration declaration();
QCoro::Task<IntentResult> perform(IntentRun run);

} // namespace ListInboxIntent
