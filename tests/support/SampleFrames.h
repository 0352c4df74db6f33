#pragma once

#include "ipc/IPCContract.h"

// Bob's message of a finished build: the capsule's sample in tests and benchmarks alike.
inline NotifyFrame bobsFinishedBuild()
{
    NotifyFrame frame;
    frame.type = QStringLiteral("notify");
    frame.sender = QStringLiteral("bob");
    frame.title = QStringLiteral("Bob");
    frame.body = QStringLiteral("构建完成：全部 128 个测试通过，耗时 3.2 s。");
    frame.msgId = QStringLiteral("m1");
    return frame;
}
