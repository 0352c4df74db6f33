/*
 * Describes an action with one optional switch and carries it out: a run first checks whether the
 * filter setting is on, and only then stores the switch in the user defaults under
 * allowBreakthroughKey(). The caller sees an empty result either way, or an error if storing
 * failed; only the log tells the two empty results apart.
 */
#include "intents/QuillmoteFocusFilter.h"

#include "app/Log.h"
#include "app/SettingsStore.h"
#include "common/Text.h"
#include "intents/AppIntentError.h"
#include "platform/UserDefaults.h"

QString QuillmoteFocusFilter::allowBreakthroughKey()
{
    return QStringLiteral("quillmote.focusFilter.allowBreakthrough");
}

QString QuillmoteFocusFilter::displayTitle(bool allowBreakthrough)
{
    return allowBreakthrough ? QStringLiteral("Quillmote：允许破限") : QStringLiteral("Quillmote：跟随专注静音");
}

ActionDeclaration QuillmoteFocusFilter::declaration()
{
    return {
        .type = QStringLiteral("QuillmoteFocusFilter"),
        .title = QStringLiteral("Quillmote 消息过滤"),
        // Optional for the host because the switch has a default: off until the user sets it.
        .parameters = {{QStringLiteral("allowBreakthrough"), ParameterType::boolean,
                        QStringLiteral("允许 Quillmote 消息破限"), true}},
        .summary = QStringLiteral("在此专注模式下，允许 Quillmote 消息破限：${allowBreakthrough}"),
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> QuillmoteFocusFilter::perform(IntentRun run)
{
    // Leaves before the defaults are touched, so a value recorded while the setting was on stays
    // as it was.
    if (!SettingsStore::flag(SettingsStore::Key::focusFilter, false)) {
        Log::intents().debug(QStringLiteral("QuillmoteFocusFilter: focusFilterEnabled=false → inert (no effect)."));
        co_return IntentResult::result(QString());
    }
    // A run without the optional value reads as false, so it overwrites a recorded true instead of
    // keeping it.
    const bool allowBreakthrough = run.parameters().boolean(QStringLiteral("allowBreakthrough"));
    if (!UserDefaults::standard().setValue(allowBreakthroughKey(), allowBreakthrough))
        throw AppIntentError::Unrecoverable::message(UserDefaults::writeFailure(UserDefaults::standard().fileName()));
    Log::intents().info(QStringLiteral("QuillmoteFocusFilter: enabled, recorded allowBreakthrough=") +
                        Text::boolText(allowBreakthrough));
    co_return IntentResult::result(QString());
}
