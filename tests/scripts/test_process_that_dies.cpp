// Starts what an end-to-end test starts (a private bus, a fake peer that the bus activates, the notifier),
// prints their process ids on one line and dies as a crashing test does, without any clean-up.
#include "support/NotifierProcess.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>

#include <csignal>
#include <cstdio>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    PrivateBus bus;
    const QString peer = QStringLiteral("org.freedesktop.Notifications");
    if (bus.start().isEmpty() || !bus.addService(peer, TestSupport::fixture(QStringLiteral("notification-server"))))
        return 1;
    QDBusConnectionInterface *busInterface = bus.connection().interface();
    if (!busInterface->startService(peer).isValid())
        return 1;
    NotifierProcess notifier;
    if (!notifier.launch())
        return 1;
    std::printf("%u %u %lld\n", busInterface->servicePid(QStringLiteral("org.freedesktop.DBus")).value(),
                busInterface->servicePid(peer).value(), static_cast<long long>(notifier.pid()));
    std::fflush(stdout);
    ::kill(::getpid(), SIGKILL);
}
