/*
 * Runs a dbus-daemon from a configuration written into a temporary directory, with service files
 * beside it that tell the daemon what to start. start() comes before whatever talks to the bus,
 * because connection() uses the address that start() reads from the daemon's output. Service files
 * may be added before or after it; a running daemon is told to reload. Owner and process lookups
 * share one named connection, and the destructor needs them while the daemon still runs.
 */
#include "support/PrivateBus.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QUuid>

#include <csignal>

namespace {

// The session type gives activated services DBUS_SESSION_BUS_ADDRESS, so they find this bus.
QByteArray configuration(const QString &serviceDir)
{
    // The directory is escaped because it lands inside XML: a & in the path becomes &amp;. The
    // policy lets any process own any name and call any other.
    return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>)" +
           serviceDir.toHtmlEscaped().toUtf8() + R"(</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

// An Exec line of a service file: each argument quoted, with the characters the bus unquotes escaped.
QString execLine(const QString &program, const QStringList &arguments)
{
    QStringList words;
    for (const QString &word : QStringList{program} + arguments) {
        QString quoted = word;
        // Backslashes go first; otherwise the ones added before quotes would be doubled too. The
        // word a"b becomes "a\"b" with its outer quotes.
        quoted.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
        words.append(u'"' + quoted + u'"');
    }
    return words.join(u' ');
}

// Signal 0 delivers nothing and only checks that the process can be signalled. An ended process
// still counts until its parent has reaped it.
bool processAlive(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

} // namespace

// Qt keeps connections by name for the whole process, so a unique name keeps two buses in one test
// apart.
PrivateBus::PrivateBus()
    : m_connectionName(QStringLiteral("private-bus-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QDir(m_dir.path()).mkdir(QStringLiteral("services"));
}

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        // The bus itself lists these processes, so they are asked for before the daemon is killed.
        for (const qint64 pid : startedServices())
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QString PrivateBus::start()
{
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(configuration(serviceDir())) < 0)
        return {};
    config.close();
    // The modifier applies to later starts only, so it is set before start().
    TestSupport::endWithTest(m_daemon);
    if (m_daemon.processChannelMode() != QProcess::SeparateChannels)
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With --nofork the daemon stays this QProcess's own child, so kill() reaches it;
    // --print-address puts the address on standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + configPath,
                                                   QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
        return {};
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return m_address;
}

QDBusConnection PrivateBus::connection() const
{
    // Qt returns the connection already open under this name, so repeated calls share one.
    return QDBusConnection::connectToBus(m_address, m_connectionName);
}

QString PrivateBus::serviceDir() const
{
    return m_dir.filePath(QStringLiteral("services"));
}

bool PrivateBus::addService(const QString &name, const QString &program, const QStringList &arguments)
{
    QFile file(serviceDir() + u'/' + name + QStringLiteral(".service"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray entry =
        "[D-BUS Service]\nName=" + name.toUtf8() + "\nExec=" + execLine(program, arguments).toUtf8() + "\n";
    // A short write counts as a failure too, so the bus is not told to load half an entry.
    if (file.write(entry) != entry.size())
        return false;
    // Closing flushes the buffered entry before the daemon reads the directory.
    file.close();
    return reload();
}

bool PrivateBus::addServiceFile(const QString &path)
{
    const QString target = serviceDir() + u'/' + QFileInfo(path).fileName();
    // QFile::copy() refuses to overwrite, so an earlier file of that name has to go first.
    QFile::remove(target);
    return QFile::copy(path, target) && reload();
}

bool PrivateBus::reload() const
{
    // Before start() there is no bus to tell; the daemon reads the directory when it starts.
    if (m_address.isEmpty())
        return true;
    // The bus would see the change by itself, later; a reload makes the next call use it.
    const QDBusMessage reload = connection().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
    return reload.type() == QDBusMessage::ReplyMessage;
}

QString PrivateBus::errorOutput()
{
    // Reading drains the process's buffer, so the text is collected here and each call returns all
    // of it so far.
    m_errorOutput += QString::fromUtf8(m_daemon.readAllStandardError());
    return m_errorOutput;
}

QString PrivateBus::ownerOf(const QString &name) const
{
    const auto owner = connection().interface()->serviceOwner(name);
    // A name without an owner gives an error reply, which becomes an empty string.
    return owner.isValid() ? owner.value() : QString();
}

bool PrivateBus::stopService(const QString &name)
{
    const QString owner = ownerOf(name);
    // A name that nobody owns counts as stopped.
    if (owner.isEmpty())
        return true;
    const auto pid = connection().interface()->servicePid(owner);
    if (!pid.isValid() || ::kill(static_cast<pid_t>(pid.value()), SIGTERM) != 0)
        return false;
    // Both are awaited because a process can give up its name before it ends. The wait runs the
    // event loop and gives up after qWaitFor's default timeout.
    return QTest::qWaitFor([&] { return ownerOf(name).isEmpty() && !processAlive(pid.value()); });
}

// Every other process on the bus: the services it started, which would outlive it.
QList<qint64> PrivateBus::startedServices() const
{
    QList<qint64> pids;
    QDBusConnectionInterface *bus = connection().interface();
    const auto names = bus->registeredServiceNames();
    for (const QString &name : names.value()) {
        // Each connection has one unique name such as :1.5. Well-known names would list a process
        // again, and org.freedesktop.DBus would add the daemon itself.
        if (!name.startsWith(u':'))
            continue;
        // This test process is on the bus as well; without the check the destructor would send
        // SIGTERM to it.
        if (const auto pid = bus->servicePid(name); pid.isValid() && pid.value() != QCoreApplication::applicationPid())
            pids.append(pid.value());
    }
    return pids;
}
