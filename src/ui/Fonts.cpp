#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

#include <cmath>

namespace Fonts {

namespace {

double pointsPerPixel()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return 72.0 / (dpi > 0 ? dpi : 96.0);
}

QFont sized(QFont font, double pixelSize, QFont::Weight weight)
{
    font.setPointSizeF(pixelSize * pointsPerPixel());
    font.setWeight(weight);
    font.setKerning(false);
    return font;
}

} // namespace

QFont monospace(double pixelSize, QFont::Weight weight)
{
    // Animations paint with the same few fonts every frame: each is resolved once.
    static QHash<quint64, QFont> fonts;
    const quint64 key = (quint64(std::lround(pixelSize * 100)) << 40) | (quint64(weight) << 24) |
                        quint64(std::lround(pointsPerPixel() * 10000));
    if (const auto found = fonts.constFind(key); found != fonts.cend())
        return *found;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({font.family(), QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setStyleHint(QFont::Monospace);
    return *fonts.insert(key, sized(font, pixelSize, weight));
}

QFont system(double pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamilies({font.family(), QStringLiteral("Noto Sans CJK SC")});
    return sized(font, pixelSize, weight);
}

} // namespace Fonts
