#pragma once

#include "alerts/NotchController.h"
#include "ipc/IPCContract.h"
#include "platform/DesktopPlatform.h"
#include "support/FakeClipboard.h"
#include "support/FakeEventSound.h"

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
    NotifyFrame frame;
    frame.type = QStringLiteral("notify");
    frame.sender = QStringLiteral("bob");
    frame.title = QStringLiteral("Bob");
    frame.body = QStringLiteral("构建完成：全部 128 个测试通过。");
    frame.msgId = QStringLiteral("m1");
    notch.present(frame, 3, false);
}
