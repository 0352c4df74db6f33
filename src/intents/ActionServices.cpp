/*
 * Exports the two objects independently: when one cannot be registered, that is logged and the
 * other is still tried.
 */
#include "intents/ActionServices.h"

#include "app/Log.h"

void ActionServices::registerOn(const QDBusConnection &bus)
{
    if (!m_host.registerOn(bus))
        Log::intents().error(QStringLiteral("actions: cannot serve the actions on the session bus"));
    if (!m_runner.registerOn(bus))
        Log::intents().error(QStringLiteral("shortcuts: cannot serve the runner on the session bus"));
}
