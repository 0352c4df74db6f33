#pragma once

#include <QFont>

// The desktop's fonts at sizes in device-independent pixels, with the CJK faces the interface texts need.
namespace Fonts {

// The desktop's monospace font (CJK from Noto Sans Mono CJK SC).
QFont monospace(double pixelSize, QFont::Weight weight = QFont::Normal);
// The desktop's interface font.
QFont system(double pixelSize, QFont::Weight weight = QFont::Normal);

} // namespace Fonts
