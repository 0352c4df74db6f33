/*
 * Settles the windowing platform from environment variables and option values, and probes the X
 * server over a bare xcb connection, so no application object is needed. preferXcbOnWayland() may
 * write the QT_QPA_PLATFORM that firstPlatform() reads, so their order matters.
 */
#include "platform/DisplayPlatform.h"

#include <QByteArray>

#include <xcb/xcb.h>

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

QString firstPlatform(const QString &requested)
{
    QString names = requested.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : requested;
    if (names.isEmpty())
        names = QStringLiteral("xcb");
    const QString first = names.section(u';', 0, 0);
    return first.section(u':', 0, 0);
}

bool xServerAnswers(const QString &display)
{
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t *connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    // xcb_connect() never returns null: a failed attempt gives an object in error state, which
    // still has to be disconnected.
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

} // namespace DisplayPlatform
