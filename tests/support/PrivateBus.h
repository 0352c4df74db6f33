#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A dbus-daemon of the test's own, configured as a desktop session's bus: it starts a service on the
// first call to its name (bus activation) from a service directory of its own, which holds only what the
// test adds. It stands in for the session bus or, named by DBUS_SYSTEM_BUS_ADDRESS, for the system bus.
// Processes on it end with it, as a session's do.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // The bus's address, or empty when the daemon did not start.
    QString start();
    QString address() const { return m_address; }
    // A connection of this process to the bus, opened on first use.
    QDBusConnection connection() const;

    // Makes the bus start `program` with `arguments` when a call names `name`. Replaces an earlier entry
    // for the name; the running bus reads it at once.
    bool addService(const QString &name, const QString &program, const QStringList &arguments = {});
    // Ends the process that owns `name` and waits until the bus has seen the name go.
    bool stopService(const QString &name);

private:
    QString serviceDir() const;
    QString ownerOf(const QString &name) const;
    QList<qint64> startedServices() const;

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_connectionName;
};
