#pragma once

#include <QList>
#include <QRect>

#include <optional>

// One attached screen, in Qt's global coordinates (origin top left).
struct ScreenInfo {
    // The whole screen.
    QRect frame;
    // The screen without the desktop's panels; the capsule's pill hangs just below its top.
    QRect available;
    // The height of a camera notch at the top edge; 0 on a screen without one.
    double topInset = 0;
    // The strips of top edge left and right of the notch, where the screen reports them.
    std::optional<QRectF> auxiliaryTopLeft;
    std::optional<QRectF> auxiliaryTopRight;

    friend bool operator==(const ScreenInfo &, const ScreenInfo &) = default;
};

// The screens attached now; asked afresh each time, never cached.
class Screens {
public:
    virtual ~Screens() = default;
    // Every screen, in the system's order.
    virtual QList<ScreenInfo> screens() const = 0;
    // The screen the desktop calls primary, when there is one.
    virtual std::optional<ScreenInfo> primary() const = 0;
    // The screen that holds most of the active window (the user's current work), when one is active.
    virtual std::optional<ScreenInfo> withActiveWindow() const = 0;
    // The screen under the pointer, when the desktop tells.
    virtual std::optional<ScreenInfo> underPointer() const = 0;
};
