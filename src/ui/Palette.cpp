#include "ui/Palette.h"

#include "ui/Fonts.h"

#include <QApplication>
#include <QPalette>

#include <array>

namespace Palette {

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

const StyleMetrics &metricsOf(TextStyle style)
{
    return textStyles.at(static_cast<std::size_t>(style));
}

QColor towardWindow(const QPalette &palette, qreal amount)
{
    return blend(palette.color(QPalette::WindowText), palette.color(QPalette::Window), amount);
}

} // namespace

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor systemColor(SystemColor color, const QPalette &palette)
{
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
    color.setAlphaF(0.5f);
    return color;
}

QColor secondaryOnWindow(const QPalette &palette)
{
    return towardWindow(palette, 0.4);
}

QColor separator(const QPalette &palette)
{
    return towardWindow(palette, 0.82);
}

QColor blend(const QColor &from, const QColor &to, qreal amount)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * amount,
                            from.greenF() + (to.greenF() - from.greenF()) * amount,
                            from.blueF() + (to.blueF() - from.blueF()) * amount);
}

QFont font(TextStyle style)
{
    return Fonts::system(metricsOf(style).pixelSize, metricsOf(style).weight);
}

QFont font(TextStyle style, QFont::Weight weight)
{
    return Fonts::system(metricsOf(style).pixelSize, weight);
}

QFont monospaced(TextStyle style)
{
    return Fonts::monospace(metricsOf(style).pixelSize, metricsOf(style).weight);
}

QFont applicationFont(qreal factor, QFont::Weight weight)
{
    QFont scaled = QApplication::font();
    if (scaled.pointSizeF() > 0)
        scaled.setPointSizeF(scaled.pointSizeF() * factor);
    else
        scaled.setPixelSize(qMax(1, qRound(scaled.pixelSize() * factor)));
    scaled.setWeight(weight);
    return scaled;
}

} // namespace Palette
