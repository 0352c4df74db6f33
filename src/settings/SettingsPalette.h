#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

// The settings window's text roles (caption, secondary text, separators) derived from the palette and
// the application font.
namespace SettingsPalette {

QColor secondaryText(const QPalette &palette);
QColor separator(const QPalette &palette);
// The application font scaled by `factor`, e.g. 0.85 for captions.
QFont scaledFont(qreal factor, QFont::Weight weight = QFont::Normal);

} // namespace SettingsPalette
