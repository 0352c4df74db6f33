#pragma once

#include "platform/NotificationService.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QThread>

#include <memory>

// NotificationService over org.freedesktop.Notifications; only signals of the service's owner count.
class FreedesktopNotificationService final : public NotificationService {
    Q_OBJECT
public:
    explicit FreedesktopNotificationService(const QDBusConnection &bus = QDBusConnection::sessionBus());
    ~FreedesktopNotificationService() override;

    void queryServer(const QObject *context, ServerCallback done) override;
    void post(const NotificationRequest &request, const QObject *context, PostCallback done) override;

private Q_SLOTS:
    void handleActionInvoked(uint id, const QString &actionKey);
    void handleNotificationReplied(uint id, const QString &text);
    void handleNotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    // Turning a banner into a Notify message costs about as much as the rest of a message's way through
    // the application, so posts are sent from a thread of their own, in their order, started with the
    // first.
    QThread m_postThread;
    std::unique_ptr<QObject> m_postContext;
};
