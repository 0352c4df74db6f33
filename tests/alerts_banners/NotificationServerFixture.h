#pragma once

#include <QDBusConnection>
#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The test's handle on a running notification server stand-in, by the unique name of whoever owns the
// service on `bus` now: what it recorded, and the signals it sends on request.
class NotificationServerControl {
public:
    explicit NotificationServerControl(const QDBusConnection &bus = QDBusConnection::sessionBus());

    QJsonArray calls() const;
    void invokeAction(uint id, const QString &actionKey) const;
    void reply(uint id, const QString &text) const;
    void close(uint id, uint reason = 2) const;

protected:
    QString currentOwner() const;
    QDBusConnection m_bus;
    QString m_uniqueName;

private:
    QString target() const;
    void control(const QString &method, const QVariantList &arguments) const;
};

// Runs the notification server stand-in on the test's session bus and talks to it by its unique name, so
// a call never starts another server through bus activation.
class NotificationServerFixture : public NotificationServerControl {
public:
    ~NotificationServerFixture();

    bool start(const QStringList &arguments = {});
    // Ends the server and waits until the bus has seen its name go.
    void stop();

private:
    QProcess m_process;
};
