#pragma once

#include "platform/Screens.h"

class QScreen;

// Screens over QGuiApplication's QScreen list. Desktop screens report no camera notch, so the capsule is
// always the pill below the top of the available area.
class QtScreens final : public Screens {
public:
    QList<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> primary() const override;

    static ScreenInfo describe(const QScreen &screen);
};
