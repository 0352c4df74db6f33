#include "alerts/MenuBarController.h"
#include "alerts/NotificationController.h"
#include "app/Log.h"
#include "ipc/IPCContract.h"
#include "ipc/SocketServer.h"
#include "platform/DisplayPlatform.h"
#include "platform/UnixSignals.h"
#include "settings/PreferencesWindowController.h"

#include <QApplication>

#include <csignal>
#include <memory>

int main(int argc, char *argv[])
{
    // A client that went away must fail its write, not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    DisplayPlatform::preferXcbOnWayland();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillmote-notifier"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMOTE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.quillmote.Notifier"));
    QApplication::setQuitOnLastWindowClosed(false);

    MenuBarController menuBar;
    std::unique_ptr<PreferencesWindowController> preferences;
    menuBar.onOpenPreferences = [&preferences] {
        if (!preferences)
            preferences = std::make_unique<PreferencesWindowController>();
        preferences->showWindow();
    };

    const auto socket = SocketServer::make(IPCPath::socketPath());
    NotificationController notifications;
    notifications.onLog = [](const QString &line) { Log::emit(Log::notify(), line); };
    notifications.onReply = [weakSocket = std::weak_ptr<SocketServer>(socket)](const ReplyFrame &frame) {
        const auto server = weakSocket.lock();
        const bool delivered = server && server->broadcast(frame);
        Log::reply().info(QStringLiteral("reply → CLI: @") + frame.sender + QStringLiteral(" \"")
                          + Log::privateValue() + QStringLiteral("\" msgId=")
                          + frame.msgId.value_or(QStringLiteral("<none>")) + QStringLiteral(" delivered=")
                          + QLatin1String(delivered ? "true" : "false"));
    };
    socket->onLog = [](const QString &message) { Log::emit(Log::socket(), message); };
    socket->onNotify = [&menuBar, &notifications](const NotifyFrame &frame) {
        menuBar.addMessage(frame.sender, frame.displayTitle(), frame.body);
        Log::notify().info(QStringLiteral("socket: onNotify ") + frame.msgId.value_or(QStringLiteral("<no-id>"))
                           + QStringLiteral(" from ") + frame.displayTitle());
        notifications.present(frame);
    };
    notifications.bootstrap();

    UnixSignals::quitOn({SIGINT, SIGTERM});
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [socket] { socket->stop(); });
    socket->start();
    return QApplication::exec();
}
