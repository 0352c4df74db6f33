#pragma once

#include "ipc/IPCContract.h"
#include "platform/PlatformServices.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class ActionHost;
class AppMenu;
class MainWindowController;
class MenuBarController;
class NativePreviewWindowController;
class NotchController;
class NotificationController;
class PreferencesWindowController;
class ShortcutRunner;
class SocketServer;

// The application's delegate: owns the long-lived controllers, wires them at launch, carries the roads
// between them (a message in, a reply or fill out, the open actions) and opens the windows on demand.
class AppController : public QObject {
    Q_OBJECT

public:
    using Platform = PlatformServices;

    explicit AppController(Platform platform);
    ~AppController() override;

    // The launch sequence; `launchUrls` are links given on this instance's own command line and
    // `launchAction` a launcher action given there, run once launching has returned. With such an action or
    // a launch switch that opens a window, the tray, the banners and the capsule are built after the first
    // painted window (at most a second later), so the window paints first; "launched" is logged once they are.
    void applicationDidFinishLaunching(const QStringList &launchUrls = {}, std::function<void()> launchAction = {});
    // Termination stops the socket server and nothing else.
    void applicationWillTerminate();

    void openPreferences();
    void openMainWindow();
    void openNativePreviewWindow();

    // A link handed to the application (by the session bus or the command line).
    void handleURLEvent(const QString &urlText);
    // Opens quillmote://open?sender=<sender> through the desktop.
    void openSender(const QString &sender);

    MenuBarController &menuBar() const { return *m_menuBar; }
    NotificationController &notifications() const { return *m_notifications; }
    NotchController &notch() const { return *m_notch; }
    SocketServer &socket() const { return *m_socket; }
    PreferencesWindowController *preferences() const { return m_prefsWC.get(); }
    MainWindowController *mainWindow() const { return m_mainWC.get(); }
    NativePreviewWindowController *nativePreview() const { return m_nativePreviewWC.get(); }

    // The roads, as the controllers' callbacks run them.
    void onNotify(const NotifyFrame &frame);
    void onBannerReply(const ReplyFrame &frame);
    void onBannerOpen(const QString &sender);
    void onNotchReply(const ReplyFrame &frame, DeliveryHandler done);
    void onNotchFill(const FillFrame &frame, DeliveryHandler done);
    void onNotchOpenApp(const QString &sender);

private:
    void handleDeepLink(const QString &urlText);
    void registerLoginItem();
    // Whether a switch opens a window.
    bool scheduleLaunchSwitches();
    // Builds and wires the tray, the banners and the capsule, once.
    void startControllers();
    void completeLaunchAfterFirstPaint();

    // Declared first, so it outlives every view that asks it.
    std::unique_ptr<ReducedMotion> m_reducedMotion;
    std::unique_ptr<MenuBarController> m_menuBar;
    std::unique_ptr<NotificationController> m_notifications;
    std::unique_ptr<NotchController> m_notch;
    std::shared_ptr<SocketServer> m_socket;
    std::unique_ptr<AppMenu> m_appMenu;
    std::unique_ptr<PreferencesWindowController> m_prefsWC;
    std::unique_ptr<MainWindowController> m_mainWC;
    std::unique_ptr<NativePreviewWindowController> m_nativePreviewWC;
    std::unique_ptr<ActionHost> m_actionHost;
    std::unique_ptr<ShortcutRunner> m_shortcutRunner;
    std::shared_ptr<OwnerAuthority> m_ownerAuthority;
    // What the controllers take from the platform, until they are built.
    Platform m_controllerPlatform;
    bool m_launchCompleted = false;
    std::function<void(const QUrl &)> m_openUrl;
    QString m_executablePath;
    QString m_installedExecutablePath;
};

// "quillmote://open?sender=" + the sender encoded with the URL-query-allowed set.
QUrl senderLink(const QString &sender);
