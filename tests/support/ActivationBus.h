#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

// A session bus of the test's own that starts services from a service directory of its own (D-Bus
// activation). Activated services inherit the daemon's environment and its standard error.
class ActivationBus {
public:
    ActivationBus() = default;
    ActivationBus(const ActivationBus &) = delete;
    ActivationBus &operator=(const ActivationBus &) = delete;
    ~ActivationBus();

    // Where the service files go; the daemon reads them when a name is first called.
    QString serviceDir() const { return m_dir.filePath(QStringLiteral("services")); }

    // Starts the daemon with `environment`; false when it did not start.
    bool start(const QProcessEnvironment &environment);
    QString address() const { return m_address; }
    // A connection of the test to the bus, under `name` (Qt's connection name).
    QDBusConnection connect(const QString &name) const;
    // What the daemon and the services it started wrote on standard error so far.
    QString log();

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_log;
};
