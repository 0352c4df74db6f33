/*
 * Turns style and colour names into fonts and colours. Both enums serve as indexes into fixed
 * tables, so enum and table must keep the same order and length. Colours are worked out from the
 * given palette on each call and not cached, so a new theme takes effect with the next call.
 */
#include "windows/WindowStyle.h"

#include "alerts/NotchPaint.h"

#include <QPalette>

#include <array>

namespace WindowStyle {

namespace {

struct Variants {
    QRgb light;
    QRgb dark;
};

// In the order of SystemColor.
constexpr std::array<Variants, 8> systemColors{{
    {qRgb(0, 122, 255), qRgb(10, 132, 255)},   // blue
    {qRgb(40, 205, 65), qRgb(50, 215, 75)},    // green
    {qRgb(255, 149, 0), qRgb(255, 159, 10)},   // orange
    {qRgb(175, 82, 222), qRgb(191, 90, 242)},  // purple
    {qRgb(255, 45, 85), qRgb(255, 55, 95)},    // pink
    {qRgb(89, 173, 196), qRgb(106, 196, 220)}, // teal
    {qRgb(88, 86, 214), qRgb(94, 92, 230)},    // indigo
    {qRgb(255, 59, 48), qRgb(255, 69, 58)},    // red
}};

struct StyleMetrics {
    double pixelSize;
    QFont::Weight weight;
};

// In the order of TextStyle.
constexpr std::array<StyleMetrics, 11> textStyles{{
    {26, QFont::Normal}, // largeTitle
    {22, QFont::Normal}, // title
    {17, QFont::Normal}, // title2
    {15, QFont::Normal}, // title3
    {13, QFont::Bold},   // headline
    {13, QFont::Normal}, // body
    {12, QFont::Normal}, // callout
    {11, QFont::Normal}, // subheadline
    {10, QFont::Normal}, // footnote
    {10, QFont::Normal}, // caption
    {10, QFont::Medium}, // caption2
}};

} // namespace

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255: a window background of (30, 30, 30) gives 30 and is dark,
    // (240, 240, 240) gives 240 and is light.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor systemColor(SystemColor color, const QPalette &palette)
{
    // Teal has the value 5, so a light palette gives (89, 173, 196). at() throws for a value past
    // the table instead of reading beyond it.
    const Variants &variants = systemColors.at(static_cast<std::size_t>(color));
    return QColor::fromRgb(isDark(palette) ? variants.dark : variants.light);
}

QColor accent(const QPalette &palette)
{
    return palette.color(QPalette::Highlight);
}

QColor primary(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}

QColor secondary(const QPalette &palette)
{
    QColor color = primary(palette);
    // Sets the opacity rather than mixing a grey, so the colour seen depends on what lies beneath
    // the text.
    color.setAlphaF(0.5f);
    return color;
}

QFont font(double pixelSize, QFont::Weight weight)
{
    return NotchPaint::system(pixelSize, weight);
}

QFont font(TextStyle style)
{
    const StyleMetrics &metrics = textStyles.at(static_cast<std::size_t>(style));
    return font(metrics.pixelSize, metrics.weight);
}

QFont font(TextStyle style, QFont::Weight weight)
{
    // Takes only the size from the style: headline with QFont::Normal gives 13 pixels in normal
    // weight, the same as body.
    return font(textStyles.at(static_cast<std::size_t>(style)).pixelSize, weight);
}

QFont monospaced(TextStyle style)
{
    const StyleMetrics &metrics = textStyles.at(static_cast<std::size_t>(style));
    return NotchPaint::monospace(metrics.pixelSize, metrics.weight);
}

} // namespace WindowStyle
