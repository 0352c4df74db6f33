#pragma once

#include "platform/Screens.h"

class QScreen;

// Screens over QGuiApplication's QScreen list. Desktop screens report no camera notch, so the capsule is
// always the pill below the top of the available area.
class QtScreens final : public Screens {
public:
    QList<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> primary() const override;
    // Over X11's _NET_ACTIVE_WINDOW; none on other platforms.
    std::optional<ScreenInfo> withActiveWindow() const override;
    std::optional<ScreenInfo> underPointer() const override;

    static ScreenInfo describe(const QScreen &screen);
    // The screen sharing the largest area with `frame`, both in device pixels; none when no screen does.
    static const QScreen *holdingMost(const QRect &frame);
};
