#include "platform/ApplicationService.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

ApplicationService::ApplicationService(QObject *parent) : QObject(parent) {}

ApplicationService::Claim ApplicationService::claim(const QStringList &urls)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Claim::noBus;
    bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportAllSlots);
    const auto reply = bus.interface()->registerService(QLatin1String(serviceName),
                                                        QDBusConnectionInterface::DontQueueService,
                                                        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::primary;
    bus.unregisterObject(QLatin1String(objectPath));

    const bool withUrls = !urls.isEmpty();
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(serviceName), QLatin1String(objectPath),
                                                       QStringLiteral("org.freedesktop.Application"),
                                                       withUrls ? QStringLiteral("Open") : QStringLiteral("Activate"));
    if (withUrls)
        call << urls << QVariantMap();
    else
        call << QVariantMap();
    const QDBusMessage answer = bus.call(call, QDBus::Block, 10000);
    return answer.type() == QDBusMessage::ErrorMessage ? Claim::unanswered : Claim::forwarded;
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
