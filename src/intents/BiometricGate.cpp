/*
 * Decides whether a sensitive action may go ahead by mapping its reason text to a polkit action
 * and asking the owner authority about that. The texts must equal the gateReason strings of the
 * action declarations: a reworded reason finds no action and is refused while the setting is on.
 */
#include "intents/BiometricGate.h"

#include "app/Log.h"
#include "app/SettingsStore.h"

#include <array>
#include <utility>

namespace {

// One polkit action per reason text, so that the system's prompt shows it (data/com.quillmote.notifier.policy).
constexpr std::array<std::pair<const char16_t *, const char *>, 4> polkitActions = {{
    {u"发起好友申请", "com.quillmote.notifier.connect"},
    {u"批准好友申请", "com.quillmote.notifier.approve"},
    {u"屏蔽用户", "com.quillmote.notifier.block"},
    {u"解除好友", "com.quillmote.notifier.unfriend"},
}};

} // namespace

BiometricGate::BiometricGate(std::shared_ptr<OwnerAuthority> authority)
    : m_authority(std::move(authority))
{
}

// Compares the whole text exactly: "屏蔽用户" finds the action ending in .block, and the same text
// with an added space finds none.
std::optional<QString> BiometricGate::polkitActionFor(const QString &reason)
{
    for (const auto &[text, action] : polkitActions) {
        if (reason == QStringView(text))
            return QString::fromLatin1(action);
    }
    return std::nullopt;
}

// The reason is taken by value because the coroutine still needs it for logging after it has been
// suspended.
QCoro::Task<bool> BiometricGate::require(QString action) const
{
    if (!SettingsStore::flag(SettingsStore::Key::biometricGate, false))
        co_return true;

    OwnerCheck answer;
    const std::optional<QString> polkitAction = polkitActionFor(action);
    if (!polkitAction)
        answer.error = QStringLiteral("no polkit action for this reason");
    else if (!m_authority)
        answer.error = QStringLiteral("no owner authority");
    else
        answer = co_await m_authority->check(*polkitAction);

    // An error is tested before the verdict, so a check that reports one is refused whatever
    // authorized says.
    if (answer.error) {
        Log::intents().error(QStringLiteral("BiometricGate: failed action=") + action + QStringLiteral(" error=") +
                             *answer.error);
        co_return false;
    }
    if (!answer.authorized) {
        Log::intents().error(QStringLiteral("BiometricGate: denied (not authorized) action=") + action);
        co_return false;
    }
    Log::intents().info(QStringLiteral("BiometricGate: authorized action=") + action);
    co_return true;
}
