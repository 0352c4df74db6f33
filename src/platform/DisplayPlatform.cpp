/*
 * Steers Qt through an environment variable that it reads while the application object is built,
 * so a later call has no effect.
 */
#include "platform/DisplayPlatform.h"

#include <QByteArray>
#include <QString>

namespace DisplayPlatform {

void preferXcbOnWayland()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    const bool wayland = qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (wayland)
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
}

} // namespace DisplayPlatform
