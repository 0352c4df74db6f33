/*
 * Runs a private dbus-daemon on a configuration written into a temporary directory and hands out
 * connections to it. start() has to succeed before connect() is of use, because it reads the
 * address that the daemon prints on standard output. Standard error is gathered separately by
 * log(), and the destructor ends the process.
 */
#include "support/ActivationBus.h"

#include <QDir>
#include <QFile>

ActivationBus::~ActivationBus()
{
    m_daemon.kill();
    m_daemon.waitForFinished();
}

bool ActivationBus::start(const QProcessEnvironment &environment)
{
    if (!QDir().mkpath(serviceDir()))
        return false;
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%1</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(serviceDir())
                     .toUtf8());
    // Closing flushes the buffered text, so the daemon finds the whole file when it opens it by
    // path.
    config.close();
    m_daemon.setProcessEnvironment(environment);
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + configPath,
                                                   QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
        return false;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
}

QDBusConnection ActivationBus::connect(const QString &name) const
{
    return QDBusConnection::connectToBus(m_address, name);
}

QString ActivationBus::log()
{
    // Reading drains the process's buffer, so the text is added to m_log and each call returns
    // everything since the start.
    m_log += QString::fromUtf8(m_daemon.readAllStandardError());
    return m_log;
}
