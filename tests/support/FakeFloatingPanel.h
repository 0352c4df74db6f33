#pragma once

#include "platform/FloatingPanel.h"

#include <QList>

// Records what the capsule does with its panel.
class FakeFloatingPanel final : public FloatingPanel {
public:
    void setFrame(const QRect &frame) override { frames.append(frame); }
    void orderFront() override
    {
        ++frontOrders;
        shown = true;
    }
    void orderOut() override
    {
        ++outOrders;
        shown = false;
    }
    void setKeyboardFocus(bool wanted) override { keyboard = wanted; }

    QList<QRect> frames;
    int frontOrders = 0;
    int outOrders = 0;
    bool shown = false;
    bool keyboard = false;
};
