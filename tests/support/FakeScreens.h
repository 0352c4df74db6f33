#pragma once

#include "platform/Screens.h"

// Screens a test sets up and changes at will; `primaryIndex`, `activeIndex` and `pointerIndex` pick the
// primary one, the one with the active window and the one under the pointer (none when out of range).
// `whereaboutsAsked` counts the questions about the active window and the pointer, which on a real
// display each wait for the X server.
class FakeScreens final : public Screens {
public:
    explicit FakeScreens(QList<ScreenInfo> attached)
        : list(std::move(attached))
    {
    }

    QList<ScreenInfo> screens() const override { return list; }
    std::optional<ScreenInfo> primary() const override { return at(primaryIndex); }
    std::optional<ScreenInfo> withActiveWindow() const override
    {
        ++whereaboutsAsked;
        return at(activeIndex);
    }
    std::optional<ScreenInfo> underPointer() const override
    {
        ++whereaboutsAsked;
        return at(pointerIndex);
    }

    // A 1920 × 1080 desktop screen at `origin` with a 32 px panel along its top.
    static ScreenInfo desktop(QPoint origin = {0, 0}, QSize size = {1920, 1080})
    {
        ScreenInfo screen;
        screen.frame = QRect(origin, size);
        screen.available = screen.frame.adjusted(0, 32, 0, 0);
        return screen;
    }

    // A screen with a camera notch `inset` high, and the strips either side of it when their widths are given.
    static ScreenInfo notched(double inset, std::optional<double> leftWidth, std::optional<double> rightWidth,
                              QRect frame = {0, 0, 1512, 982})
    {
        ScreenInfo screen;
        screen.frame = frame;
        screen.available = frame.adjusted(0, static_cast<int>(inset), 0, 0);
        screen.topInset = inset;
        if (leftWidth)
            screen.auxiliaryTopLeft = QRectF(frame.left(), frame.top(), *leftWidth, inset);
        if (rightWidth)
            screen.auxiliaryTopRight = QRectF(frame.right() + 1 - *rightWidth, frame.top(), *rightWidth, inset);
        return screen;
    }

    QList<ScreenInfo> list;
    int primaryIndex = 0;
    int activeIndex = -1;
    int pointerIndex = -1;
    mutable int whereaboutsAsked = 0;

private:
    std::optional<ScreenInfo> at(int index) const
    {
        if (index < 0 || index >= list.size())
            return std::nullopt;
        return list.at(index);
    }
};
