#include "app/AppController.h"
#include "app/Log.h"
#include "intents/ActionCommandLine.h"
#include "platform/ApplicationService.h"
#include "platform/DisplayPlatform.h"
#include "platform/UnixSignals.h"
#include "ui/Accessibility.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    // A client that went away must fail its write, not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    // `action …` is the command-line front of the running instance: it exits before any application starts.
    if (argc > 1 && std::strcmp(argv[1], "action") == 0) {
        QCoreApplication front(argc, argv);
        const int status = ActionCommandLine::run(QCoreApplication::arguments().mid(2));
        // Qt's D-Bus thread can still deliver a late bus signal while static destructors run, and then
        // prints warnings into the front's standard error; the front has nothing left to release.
        std::fflush(nullptr);
        std::_Exit(status);
    }

    DisplayPlatform::preferXcbOnWayland();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmote-notifier"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMOTE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.quillmote.Notifier"));
    QApplication::setQuitOnLastWindowClosed(false);
    Accessibility::install();

    // Everything after the program name is a link (the desktop file passes %u).
    const QStringList urls = QApplication::arguments().mid(1);
    ApplicationService service;
    switch (service.claim(urls)) {
    case ApplicationService::Claim::forwarded:
        return 0;
    case ApplicationService::Claim::unanswered:
        Log::lifecycle().error(QStringLiteral("single-instance: the running instance did not answer"));
        return 1;
    case ApplicationService::Claim::noBus:
        Log::lifecycle().info(QStringLiteral("single-instance: no session bus, running alone"));
        break;
    case ApplicationService::Claim::primary:
        break;
    }

    AppController controller;
    service.onOpen = [&controller](const QStringList &uris) {
        for (const QString &uri : uris)
            controller.handleURLEvent(uri);
    };
    service.onActivate = [&controller] { controller.openMainWindow(); };
    service.onAction = [&controller](const QString &action) {
        if (action == QLatin1String("open-window"))
            controller.openMainWindow();
        else if (action == QLatin1String("preferences"))
            controller.openPreferences();
        else if (action == QLatin1String("quit"))
            QCoreApplication::quit();
    };

    UnixSignals::quitOn({SIGINT, SIGTERM});
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller,
                     [&controller] { controller.applicationWillTerminate(); });
    controller.applicationDidFinishLaunching(urls);
    return QApplication::exec();
}
