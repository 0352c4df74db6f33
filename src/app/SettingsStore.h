#pragma once

#include <QString>

#include <array>
#include <optional>

// The application's six on/off settings and the only code that knows their storage keys.
namespace SettingsStore {

enum class Key {
    commNotifications,
    urgencyMapping,
    focusFilter,
    biometricGate,
    sound,
    quietWhenFocused,
};

inline constexpr std::array<Key, 6> allKeys = {Key::commNotifications, Key::urgencyMapping, Key::focusFilter,
                                               Key::biometricGate,     Key::sound,          Key::quietWhenFocused};

// The storage key of `key`.
QString rawValue(Key key);
// The case whose storage key is exactly `rawValue`.
std::optional<Key> keyFromRawValue(const QString &rawValue);
// The default every reader passes.
bool defaultValue(Key key);

// The stored value, or `defaultValue` when the key was never written.
bool flag(Key key, bool defaultValue);
// False when the value could not be stored (logged); the stored value then stays.
bool set(Key key, bool value);
// Stores the negation of flag(key, defaultValue) and returns the value now stored.
bool toggle(Key key, bool defaultValue);

} // namespace SettingsStore
