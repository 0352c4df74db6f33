/*
 * Decides which process serves the application on the session bus and turns incoming D-Bus calls
 * into callbacks. claim() either leaves this object exported under the service name or passes the
 * request to the name's present owner. There the call arrives at one of the three slots, which
 * runs its callback if one is set.
 */
#include "platform/ApplicationService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

ApplicationService::ApplicationService(QObject *parent)
    : QObject(parent)
{
}

ApplicationService::Claim ApplicationService::claim(const QStringList &urls, const QString &action)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Claim::noBus;
    // Exported before the name is requested, so that whoever sees the name owned already finds the
    // object behind it.
    bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportAllSlots);
    const auto reply =
        bus.interface()->registerService(QLatin1String(serviceName), QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::primary;
    bus.unregisterObject(QLatin1String(objectPath));

    const auto forward = [&bus](const QString &method, const QVariantList &arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(serviceName), QLatin1String(objectPath),
                                                           QStringLiteral("org.freedesktop.Application"), method);
        call.setArguments(arguments);
        // Waits at most 10000 ms, that is 10 seconds; a timeout comes back as an error message
        // too.
        return bus.call(call, QDBus::Block, 10000).type() != QDBusMessage::ErrorMessage;
    };
    bool answered = true;
    if (!urls.isEmpty())
        answered = forward(QStringLiteral("Open"), {urls, QVariantMap()});
    // Sent after Open, and only if that was answered.
    if (!action.isEmpty())
        answered = answered && forward(QStringLiteral("ActivateAction"), {action, QVariantList(), QVariantMap()});
    if (urls.isEmpty() && action.isEmpty())
        answered = forward(QStringLiteral("Activate"), {QVariantMap()});
    return answered ? Claim::forwarded : Claim::unanswered;
}

void ApplicationService::Activate(const QVariantMap &)
{
    if (onActivate)
        onActivate();
}

void ApplicationService::Open(const QStringList &uris, const QVariantMap &)
{
    if (onOpen)
        onOpen(uris);
}

void ApplicationService::ActivateAction(const QString &actionName, const QVariantList &, const QVariantMap &)
{
    if (onAction)
        onAction(actionName);
}
