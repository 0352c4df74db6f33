#pragma once

#include <QColor>
#include <QFont>

class QPalette;

// The conversation window's text styles and colour roles, on the desktop's fonts and palette.
namespace NativeStyle {

QFont body();
QFont headline();
QFont callout();
QFont caption();
QFont caption2();
QFont monospacedBody();
QFont monospacedCaption2();

QColor accent(const QPalette &palette);
QColor primary(const QPalette &palette);
QColor secondary(const QPalette &palette);
// The faint neutral fill behind received messages.
QColor quaternaryFill(const QPalette &palette);
QColor windowBackground(const QPalette &palette);

} // namespace NativeStyle
