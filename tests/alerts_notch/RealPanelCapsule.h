#pragma once

#include "alerts/NotchController.h"
#include "platform/DesktopPlatform.h"
#include "support/FakeClipboard.h"
#include "support/FakeEventSound.h"
#include "support/SampleFrames.h"

#include <memory>

// The capsule in its real panel on the real screens, with a silent sound and a private clipboard.
inline std::unique_ptr<NotchController> realPanelCapsule()
{
    NotchController::Platform platform;
    platform.screens = DesktopPlatform::screens();
    platform.makePanel = DesktopPlatform::notchPanel;
    platform.sound = std::make_unique<FakeEventSound>();
    platform.clipboard = std::make_unique<FakeClipboard>();
    return std::make_unique<NotchController>(std::move(platform));
}

// Bob's message of a finished build, with three unread.
inline void presentBobsMessage(NotchController &notch)
{
    notch.present(bobsFinishedBuild(), 3, false);
}
