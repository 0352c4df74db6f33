#pragma once

#include <QColor>
#include <QFont>

class QPalette;

// The conversation window's look: the desktop's text styles and named colours, read from the widget's
// palette so the window follows the desktop's light or dark theme (unlike the capsule's fixed palette).
namespace WindowStyle {

// The standard named colours, each with a light and a dark variant.
enum class SystemColor { blue, green, orange, purple, pink, teal, indigo, red };

// The text styles of the window, from the largest to the smallest.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

// The variant for the palette's theme: dark when its window background is dark.
QColor systemColor(SystemColor color, const QPalette &palette);
// The desktop's accent colour (the selection highlight); also the tint of badges and buttons.
QColor accent(const QPalette &palette);
// Main text.
QColor primary(const QPalette &palette);
// Secondary text: the main text colour at half strength.
QColor secondary(const QPalette &palette);
bool isDark(const QPalette &palette);

// The desktop's interface font at a size in device-independent pixels.
QFont font(double pixelSize, QFont::Weight weight = QFont::Normal);
// The interface font in one of the text styles, optionally in another weight than the style's own.
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
// The desktop's monospace font at the size of a text style.
QFont monospaced(TextStyle style);

} // namespace WindowStyle
