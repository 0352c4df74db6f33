#pragma once

#include "platform/Clipboard.h"
#include "platform/EventSound.h"
#include "platform/FloatingPanel.h"
#include "platform/NotificationService.h"
#include "platform/OwnerAuthority.h"
#include "platform/ReducedMotion.h"
#include "platform/Screens.h"
#include "platform/TrayIcon.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// What the application controller talks to outside itself (DesktopPlatform::make() gives the desktop's
// own). Every interface is needed but the owner authority, without which the owner gate says no; the
// other fields left empty fall back as noted.
struct PlatformServices {
    std::unique_ptr<TrayIcon> tray;
    std::unique_ptr<NotificationService> notificationService;
    // What the notch capsule uses: the screens it shows on, its arrival sound, the clipboard it copies
    // to, the window it floats in.
    std::unique_ptr<Screens> screens;
    std::unique_ptr<EventSound> sound;
    std::unique_ptr<Clipboard> clipboard;
    FloatingPanelFactory notchPanel;
    // What the owner gate of the sensitive actions asks.
    std::shared_ptr<OwnerAuthority> ownerAuthority;
    // Whether the desktop asks for less motion, installed process-wide while the controller lives; empty:
    // motion as designed.
    std::unique_ptr<ReducedMotion> reducedMotion;
    QString socketPath;                        // empty: IPCPath::socketPath()
    std::function<void(const QUrl &)> openUrl; // empty: QDesktopServices::openUrl
    QString executablePath;                    // empty: the running executable
    QString installedExecutablePath;           // empty: where this build installs it
};
