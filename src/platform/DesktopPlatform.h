#pragma once

#include "platform/PlatformServices.h"

#include <memory>

// The one place that names the desktop's implementations of the platform interfaces; everything else
// is handed them as interfaces.
namespace DesktopPlatform {
// Every piece the application controller talks to, as this desktop provides it.
PlatformServices make();

// QSystemTrayIcon: a StatusNotifierItem where a watcher runs, an XEmbed icon otherwise.
std::unique_ptr<TrayIcon> trayIcon();
// org.freedesktop.Notifications on the session bus.
std::unique_ptr<NotificationService> notificationService();
// QGuiApplication's screens.
std::unique_ptr<Screens> screens();
// The freedesktop sound theme's "message-new-instant", through libcanberra.
std::unique_ptr<EventSound> messageArrivalSound();
// QClipboard with "text/plain" and "x-kde-passwordManagerHint" = "secret".
std::unique_ptr<Clipboard> clipboard();
// The capsule's floating window around `content`; a FloatingPanelFactory.
std::unique_ptr<FloatingPanel> notchPanel(QWidget *content, ShapedContent *shape);
// polkit on the system bus.
std::shared_ptr<OwnerAuthority> ownerAuthority();
// GNOME's animation switch through the settings portal, or KDE's animation speed in kdeglobals.
std::unique_ptr<ReducedMotion> reducedMotion();
} // namespace DesktopPlatform
