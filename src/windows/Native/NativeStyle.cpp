/*
 * Maps the text styles to fixed sizes of NotchPaint's fonts and the colour roles to entries of the
 * palette passed in. Nothing is stored, so each call reflects the palette it is given.
 */
#include "windows/Native/NativeStyle.h"

#include "alerts/NotchPaint.h"

#include <QPalette>

namespace NativeStyle {

QFont body()
{
    return NotchPaint::system(13);
}

QFont headline()
{
    return NotchPaint::system(13, QFont::DemiBold);
}

QFont callout()
{
    return NotchPaint::system(12);
}

QFont caption()
{
    return NotchPaint::system(10);
}

QFont caption2()
{
    return NotchPaint::system(10);
}

QFont monospacedBody()
{
    return NotchPaint::monospace(13);
}

QFont monospacedCaption2()
{
    return NotchPaint::monospace(10);
}

QColor accent(const QPalette &palette)
{
    return palette.color(QPalette::Highlight);
}

QColor primary(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}

// The window text colour at 55% opacity, so the result also depends on what is painted behind it.
QColor secondary(const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.55);
    return color;
}

// Derived like secondary, but at 8% opacity.
QColor quaternaryFill(const QPalette &palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.08);
    return color;
}

QColor windowBackground(const QPalette &palette)
{
    return palette.color(QPalette::Window);
}

} // namespace NativeStyle
