#include "intents/QuillmoteFocusFilter.h"

#include "app/Log.h"
#include "app/SettingsStore.h"
#include "common/Text.h"
#include "platform/UserDefaults.h"

using namespace Qt::Literals::StringLiterals;

QString QuillmoteFocusFilter::allowBreakthroughKey()
{
    return u"quillmote.focusFilter.allowBreakthrough"_s;
}

QString QuillmoteFocusFilter::displayTitle(bool allowBreakthrough)
{
    return allowBreakthrough ? u"Quillmote：允许破限"_s : u"Quillmote：跟随专注静音"_s;
}

ActionDeclaration QuillmoteFocusFilter::declaration()
{
    return {
        .type = u"QuillmoteFocusFilter"_s,
        .title = u"Quillmote 消息过滤"_s,
        // Optional for the host because the switch has a default: off until the user sets it.
        .parameters = {{u"allowBreakthrough"_s, ParameterType::boolean, u"允许 Quillmote 消息破限"_s, true}},
        .summary = u"在此专注模式下，允许 Quillmote 消息破限：${allowBreakthrough}"_s,
        .confirmation = std::nullopt,
        .gateReason = std::nullopt,
        .perform = perform,
    };
}

QCoro::Task<IntentResult> QuillmoteFocusFilter::perform(IntentRun run)
{
    if (!SettingsStore::flag(SettingsStore::Key::focusFilter, false)) {
        Log::intents().debug(u"QuillmoteFocusFilter: focusFilterEnabled=false → inert (no effect)."_s);
        co_return IntentResult::result(QString());
    }
    const bool allowBreakthrough = run.parameters().boolean(u"allowBreakthrough"_s);
    UserDefaults::standard().setValue(allowBreakthroughKey(), allowBreakthrough);
    Log::intents().info(u"QuillmoteFocusFilter: enabled, recorded allowBreakthrough="_s +
                        Text::boolText(allowBreakthrough));
    co_return IntentResult::result(QString());
}
