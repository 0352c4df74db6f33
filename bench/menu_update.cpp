// The cost of bringing the tray menu up to date after a message, and what it keeps. With a display and a
// StatusNotifierWatcher on the session bus the menu is exported over dbusmenu as a panel sees it:
//   dbus-run-session -- sh -c 'fixtures/bin/sni-watcher & sleep 1; QT_QPA_PLATFORM=xcb bench/menu_update 3000 4'
// The second figure is the time in milliseconds between messages (the notifier updates the menu at most
// once per pass of its event loop, and a pass hands out frames for about 4 ms). Run it under heaptrack
// to see that the updates hold no memory.
#include "alerts/MenuBarController.h"
#include "platform/DesktopPlatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int updates = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int pauseMs = argc > 2 ? std::atoi(argv[2]) : 4;
    MenuBarController controller(DesktopPlatform::trayIcon());
    // Let the tray register and the panel's side settle before counting.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // One message per pass of a running event loop, as the notifier sees them: objects deleted later are
    // only freed by a running loop.
    double addMs = 0;
    double updateMs = 0;
    int done = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const double before = threadCpuMs();
        controller.addMessage(QStringLiteral("agent-%1").arg(done % 9), QStringLiteral("构建完成 %1").arg(done),
                              QStringLiteral("第 %1 条消息：tests passed in 3.2s").arg(done));
        const double added = threadCpuMs();
        controller.menu();
        updateMs += threadCpuMs() - added;
        addMs += added - before;
        if (++done == updates)
            QCoreApplication::quit();
    });
    pace.start(pauseMs);
    QCoreApplication::exec();
    controller.clearAll();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf("%d updates: %.3f ms CPU per menu update, %.3f ms per addMessage (icon and attention), platform %s\n",
                updates, updateMs / updates, addMs / updates, qPrintable(QGuiApplication::platformName()));
    return 0;
}
