#include "app/AppController.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "common/Console.h"
#include "intents/ActionCommandLine.h"
#include "platform/ApplicationIcon.h"
#include "platform/ApplicationService.h"
#include "platform/DescriptorLimit.h"
#include "platform/DesktopPlatform.h"
#include "platform/DisplayPlatform.h"
#include "platform/UnixSignals.h"
#include "ui/Accessibility.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

int main(int argc, char *argv[])
{
    // A client that went away, or a file at the size limit (RLIMIT_FSIZE), must fail the write, not end the
    // process: the writer reports the failure.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    DescriptorLimit::raise();

    // `action …` is the command-line front of the running instance: it exits before any application starts.
    if (argc > 1 && std::strcmp(argv[1], "action") == 0) {
        QCoreApplication front(argc, argv);
        const int status = ActionCommandLine::run(QCoreApplication::arguments().mid(2));
        // Qt's D-Bus thread can still deliver a late bus signal while static destructors run, and then
        // prints warnings into the front's standard error; the front has nothing left to release.
        std::fflush(nullptr);
        std::_Exit(status);
    }

    // Options are read before Qt needs a display: --help answers without one and without the bus.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments += QString::fromLocal8Bit(argv[i]);
    const CommandLine::Request request = CommandLine::parse(arguments);
    const auto *launch = std::get_if<CommandLine::Launch>(&request);
    if (!launch)
        return CommandLine::answer(request);

    // A link that opens nothing is refused by the instance that gets it, in its log; whoever started this
    // process learns why here, once the link was handed over.
    const auto handedOver = [launch] { return CommandLine::reportInvalidLinks(launch->links); };
    const auto notAnswered = [] {
        Log::lifecycle().error(QStringLiteral("single-instance: the running instance did not answer"));
        return 1;
    };

    DisplayPlatform::preferXcbOnWayland();
    const QString display = launch->display.isEmpty() ? qEnvironmentVariable("DISPLAY") : launch->display;
    if (DisplayPlatform::firstPlatform(launch->platform) == QLatin1String("xcb") &&
        !DisplayPlatform::xServerAnswers(display)) {
        // Qt would abort without an X server; a running instance can still take the request over the bus.
        QCoreApplication front(argc, argv);
        const ApplicationService::Claim handed = ApplicationService::handOver(launch->links, launch->action);
        if (handed == ApplicationService::Claim::forwarded)
            return handedOver();
        if (handed == ApplicationService::Claim::unanswered)
            return notAnswered();
        Console::write(stderr, CommandLine::noDisplayText(display));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmote-notifier"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMOTE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.quillmote.Notifier"));
    QApplication::setWindowIcon(ApplicationIcon::icon());
    QApplication::setQuitOnLastWindowClosed(false);
    Accessibility::install();

    // Every argument that is no option is a link (the desktop file passes %u).
    const QStringList urls = launch->links;
    ApplicationService service;
    switch (service.claim(urls, launch->action)) {
    case ApplicationService::Claim::forwarded:
        return handedOver();
    case ApplicationService::Claim::unanswered:
    case ApplicationService::Claim::absent:
        return notAnswered();
    case ApplicationService::Claim::noBus:
        Log::lifecycle().info(QStringLiteral("single-instance: no session bus, running alone"));
        break;
    case ApplicationService::Claim::primary:
        break;
    }
    // A first start runs on after it said why a link of its own opens nothing.
    handedOver();

    AppController controller(DesktopPlatform::make());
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

    UnixSignals::quitOn({SIGINT, SIGTERM, SIGHUP});
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller,
                     [&controller] { controller.applicationWillTerminate(); });
    // A launcher action given on this instance's own command line runs once launching has finished.
    std::function<void()> launchAction;
    if (!launch->action.isEmpty())
        launchAction = [&service, action = launch->action] { service.onAction(action); };
    controller.applicationDidFinishLaunching(urls, std::move(launchAction));
    return QApplication::exec();
}
