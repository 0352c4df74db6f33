/*
 * Derives text colours by mixing the palette's text and window colours, and fonts by scaling the
 * application's.
 */
#include "settings/SettingsPalette.h"

#include <QApplication>

namespace SettingsPalette {

namespace {

// An amount of 0 gives `from` and 1 gives `to`. Black text on a white window at 0.4 becomes a grey
// of 102 out of 255.
QColor blend(const QColor &from, const QColor &to, qreal amount)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * amount,
                            from.greenF() + (to.greenF() - from.greenF()) * amount,
                            from.blueF() + (to.blueF() - from.blueF()) * amount);
}

} // namespace

QColor secondaryText(const QPalette &palette)
{
    return blend(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.4);
}

QColor separator(const QPalette &palette)
{
    return blend(palette.color(QPalette::WindowText), palette.color(QPalette::Window), 0.82);
}

QFont scaledFont(qreal factor, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // pointSizeF is -1 for a font sized in pixels, so that case scales the pixel size and keeps it
    // at 1 or more.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else
        font.setPixelSize(qMax(1, qRound(font.pixelSize() * factor)));
    font.setWeight(weight);
    return font;
}

} // namespace SettingsPalette
