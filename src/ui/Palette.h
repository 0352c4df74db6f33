#pragma once

#include <QColor>
#include <QFont>

class QPalette;

// The windows' named colours and text styles. Colours are read from the widget's palette, so the
// settings and conversation windows follow the desktop's light or dark theme (unlike the capsule's
// fixed DS colours).
namespace Palette {

// The standard named colours, each with a light and a dark variant.
enum class SystemColor { blue, green, orange, purple, pink, teal, indigo, red };

// The text styles of the conversation window, from the largest to the smallest.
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
// Secondary text over any ground: the main text colour at half strength, translucent.
QColor secondary(const QPalette &palette);
// Secondary text on the window's own ground, opaque: the main text colour 40 % of the way to the
// window colour, a little stronger than `secondary` there.
QColor secondaryOnWindow(const QPalette &palette);
// Hairlines and the off state of switches: the main text colour 82 % of the way to the window colour.
QColor separator(const QPalette &palette);
bool isDark(const QPalette &palette);
// The opaque colour `amount` (0 to 1) of the way from `from` to `to`.
QColor blend(const QColor &from, const QColor &to, qreal amount);

// The interface font in one of the text styles, optionally in another weight than the style's own.
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);
// The desktop's monospace font at the size of a text style.
QFont monospaced(TextStyle style);
// The application font (the desktop's, in points) scaled by `factor`, e.g. 0.85 for captions: the
// settings window's texts follow the user's font size.
QFont applicationFont(qreal factor, QFont::Weight weight = QFont::Normal);

} // namespace Palette
