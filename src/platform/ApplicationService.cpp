/*
 * Makes one process the owner of the bus name and passes requests from later ones to it as
 * blocking D-Bus calls. claim() tries to take the name first and forwards only when that fails,
 * while handOver() goes straight to forwarding. In the owner, such calls arrive at the three
 * slots, which pass them on to the callbacks. Set the callbacks before claim(), since a request
 * that finds its callback empty is dropped while its sender still gets a normal reply.
 */
#include "platform/ApplicationService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

ApplicationService::ApplicationService(QObject *parent)
    : QObject(parent)
{
}

namespace {

// Calls Open, ActivateAction or else Activate on the instance that owns the name.
ApplicationService::Claim forward(QDBusConnection &bus, const QStringList &urls, const QString &action)
{
    const auto call = [&bus](const QString &method, const QVariantList &arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(ApplicationService::serviceName),
                                                              QLatin1String(ApplicationService::objectPath),
                                                              QStringLiteral("org.freedesktop.Application"), method);
        message.setArguments(arguments);
        // Only a running instance: the bus would start another notifier that, with no display either,
        // would call this name while it waits to own it.
        message.setAutoStartService(false);
        // Waits up to ten seconds for the reply; a timeout comes back as an error message, just
        // like a refusal.
        return bus.call(message, QDBus::Block, 10000).type() != QDBusMessage::ErrorMessage;
    };
    bool answered = true;
    if (!urls.isEmpty())
        answered = call(QStringLiteral("Open"), {urls, QVariantMap()});
    // A failed Open keeps the action from being sent. Without urls, answered is still true here,
    // so the action goes out alone.
    if (!action.isEmpty())
        answered = answered && call(QStringLiteral("ActivateAction"), {action, QVariantList(), QVariantMap()});
    if (urls.isEmpty() && action.isEmpty())
        answered = call(QStringLiteral("Activate"), {QVariantMap()});
    if (answered)
        return ApplicationService::Claim::forwarded;
    // Asked only after a failure, to tell an owner that did not answer from a name nobody owns.
    return bus.interface()->isServiceRegistered(QLatin1String(ApplicationService::serviceName))
               ? ApplicationService::Claim::unanswered
               : ApplicationService::Claim::absent;
}

} // namespace

ApplicationService::Claim ApplicationService::claim(const QStringList &urls, const QString &action)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Claim::noBus;
    // Exported before the name is requested, so a caller that sees the name owned already finds
    // the object behind it.
    bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportAllSlots);
    const auto reply =
        bus.interface()->registerService(QLatin1String(serviceName), QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::primary;
    bus.unregisterObject(QLatin1String(objectPath));
    const Claim handed = forward(bus, urls, action);
    // The owner that refused the name ended before it answered.
    return handed == Claim::absent ? Claim::unanswered : handed;
}

ApplicationService::Claim ApplicationService::handOver(const QStringList &urls, const QString &action)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() ? forward(bus, urls, action) : Claim::noBus;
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
