#pragma once

#include "intents/ActionHost.h"
#include "intents/ShortcutRunner.h"

#include <QDBusConnection>

// The action host and the App Shortcuts runner that the notifier serves on the session bus. They are
// exported before the application owns its name, so a call that starts the notifier through D-Bus
// activation finds them and is answered, never refused as a call to an unknown object.
class ActionServices {
public:
    ActionServices() = default;
    ActionServices(const ActionServices &) = delete;
    ActionServices &operator=(const ActionServices &) = delete;

    // Exports both on `bus`; an error line for each that cannot be served.
    void registerOn(const QDBusConnection &bus);

private:
    ActionHost m_host;
    ShortcutRunner m_runner{m_host};
};
