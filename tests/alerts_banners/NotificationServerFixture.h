#pragma once

#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the notification server stand-in on the test's session bus and talks to it by its unique name, so
// a call never starts another server through bus activation.
class NotificationServerFixture {
public:
    ~NotificationServerFixture();

    bool start(const QStringList &arguments = {});
    // Ends the server and waits until the bus has seen its name go.
    void stop();

    QJsonArray calls() const;
    void invokeAction(uint id, const QString &actionKey) const;
    void reply(uint id, const QString &text) const;
    void close(uint id, uint reason = 2) const;

private:
    void control(const QString &method, const QVariantList &arguments) const;

    QProcess m_process;
    QString m_uniqueName;
};
