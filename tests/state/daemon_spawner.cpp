// Has the launcher start the web server on the port given as the only argument, prints the child's
// process id and ends: the tests see whether the child outlives its application.
#include "app/Log.h"
#include "state/DaemonManager.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    std::optional<pid_t> child;
    {
        QCoreApplication application(argc, argv);
        const qint64 port = QCoreApplication::arguments().value(1).toLongLong();
        if (DaemonManager::shared().spawnWebServer(port, Log::stateclient()))
            child = DaemonManager::shared().runningChild();
    }
    if (!child)
        return 1;
    std::printf("%d\n", *child);
    return 0;
}
