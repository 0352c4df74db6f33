/*
 * Pairs each platform interface with the class that implements it on this desktop. make() fills a
 * PlatformServices through the factories below it, so replacing an implementation means changing
 * one factory. Nothing is cached: each call builds new objects.
 */
#include "platform/DesktopPlatform.h"

#include "platform/CanberraSound.h"
#include "platform/DesktopReducedMotion.h"
#include "platform/FreedesktopNotificationService.h"
#include "platform/NotchPanel.h"
#include "platform/PolkitAuthority.h"
#include "platform/QtClipboard.h"
#include "platform/QtScreens.h"
#include "platform/QtTrayIcon.h"

namespace DesktopPlatform {

PlatformServices make()
{
    PlatformServices platform;
    platform.tray = trayIcon();
    platform.notificationService = notificationService();
    platform.screens = screens();
    platform.sound = messageArrivalSound();
    platform.clipboard = clipboard();
    // Stores the factory function itself, not a panel, because a panel can be built only once its
    // content widget is known.
    platform.notchPanel = notchPanel;
    platform.ownerAuthority = ownerAuthority();
    platform.reducedMotion = reducedMotion();
    return platform;
}

std::unique_ptr<TrayIcon> trayIcon()
{
    return std::make_unique<QtTrayIcon>();
}

std::unique_ptr<NotificationService> notificationService()
{
    return std::make_unique<FreedesktopNotificationService>();
}

std::unique_ptr<Screens> screens()
{
    return std::make_unique<QtScreens>();
}

std::unique_ptr<EventSound> messageArrivalSound()
{
    return std::make_unique<CanberraSound>(QByteArrayLiteral("message-new-instant"));
}

std::unique_ptr<Clipboard> clipboard()
{
    return std::make_unique<QtClipboard>();
}

std::unique_ptr<FloatingPanel> notchPanel(QWidget *content, ShapedContent *shape)
{
    return std::make_unique<NotchPanel>(content, shape);
}

// Shared ownership, unlike the other factories: the authority lives until its last holder lets go
// of it.
std::shared_ptr<OwnerAuthority> ownerAuthority()
{
    return std::make_shared<PolkitAuthority>();
}

std::unique_ptr<ReducedMotion> reducedMotion()
{
    return std::make_unique<DesktopReducedMotion>();
}

} // namespace DesktopPlatform
