/*
 * Maps each setting to its storage key and default, and reads and writes the values through the
 * shared UserDefaults. Nothing is cached here, so flag() asks the store on each call.
 */
#include "app/SettingsStore.h"

#include "platform/UserDefaults.h"

namespace SettingsStore {

QString rawValue(Key key)
{
    switch (key) {
    case Key::commNotifications:
        return QStringLiteral("quillmote.commNotificationsEnabled");
    case Key::urgencyMapping:
        return QStringLiteral("quillmote.urgencyMappingEnabled");
    case Key::focusFilter:
        return QStringLiteral("quillmote.focusFilterEnabled");
    case Key::biometricGate:
        return QStringLiteral("quillmote.biometricGateEnabled");
    case Key::sound:
        return QStringLiteral("quillmote.soundEnabled");
    case Key::quietWhenFocused:
        return QStringLiteral("quietWhenTerminalFocused");
    }
    Q_UNREACHABLE();
}

std::optional<Key> keyFromRawValue(const QString &raw)
{
    // Searches through rawValue(), so the key strings are written down in one place; a key left
    // out of allKeys would not be found.
    for (const Key key : allKeys) {
        if (rawValue(key) == raw)
            return key;
    }
    return std::nullopt;
}

bool defaultValue(Key key)
{
    // With no default label, the compiler can warn when a new key lacks a case.
    switch (key) {
    case Key::commNotifications:
    case Key::urgencyMapping:
    case Key::sound:
        return true;
    case Key::focusFilter:
    case Key::biometricGate:
    case Key::quietWhenFocused:
        return false;
    }
    Q_UNREACHABLE();
}

bool flag(Key key, bool defaultValue)
{
    const QString storageKey = rawValue(key);
    UserDefaults &defaults = UserDefaults::standard();
    // Tells a stored false from a key never written; toBool() alone would give false for both.
    if (!defaults.contains(storageKey))
        return defaultValue;
    return defaults.value(storageKey).toBool();
}

bool set(Key key, bool value)
{
    return UserDefaults::standard().setValue(rawValue(key), value);
}

bool toggle(Key key, bool defaultValue)
{
    const bool next = !flag(key, defaultValue);
    // If storing fails the old value stands: from true, next is false, and a failed write returns
    // true.
    return set(key, next) ? next : !next;
}

} // namespace SettingsStore
