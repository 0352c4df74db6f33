#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// Our SVG icons from the resources, each named after the symbol it stands for.
namespace Icons {

// The icon in one colour, for a square box of `size` device-independent pixels.
QPixmap tinted(const QString &symbol, double size, const QColor &color, double devicePixelRatio);

} // namespace Icons
