#pragma once

#include "intents/Intent.h"

#include <QList>
#include <QString>

// Every action the application offers, in the order the action host lists them.
//
// Adding an action (SendMessageIntent.h/.cpp is the example to copy):
//  1. Write src/intents/<Type>.h/.cpp with `namespace <Type> { ActionDeclaration declaration(); }`. The
//     declaration holds the type name, title, parameters (name, type, title, optional), summary with ${name}
//     tokens, confirmation kind, gate reason and `perform`, a coroutine taking its IntentRun by value.
//  2. perform() follows one pattern: read the parameters (trimmed as the action says); confirmFirst() when
//     the action confirms; `if (!co_await run.requireOwner()) co_return IntentResult::gateDenied();` when
//     it is gated; run.run() or run.runJSON<Record>() with "--json" among the arguments (they map every
//     CLIError to AppIntentError::Unrecoverable); one Log::intents().info() line beginning "<Type>: ";
//     co_return IntentResult::result(dialog) or result(value, dialog).
//     Build an argument list in a local before awaiting with it: g++ 12 rejects a braced list inside the
//     operand of co_await ("array used as initializer").
//  3. Add `<Type>::declaration()` to the list in ActionRegistry.cpp at its place in that order.
namespace ActionRegistry {

const QList<ActionDeclaration> &actions();
// The action of that type name, or nullptr.
const ActionDeclaration *find(const QString &type);

} // namespace ActionRegistry
