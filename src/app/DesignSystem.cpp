/*
 * Defines the palette's accessors through one macro, which expands each line below into a function
 * that holds a static colour and returns a reference to it. The reference stays valid for the rest
 * of the program, so callers may keep it without copying.
 */
#include "app/DesignSystem.h"

namespace DS {

// QColor::fromRgb gives an RGB colour, which Qt renders as sRGB; each token is made on first use.
#define QUILLMOTE_DS_TOKEN(name, r, g, b)                                                                              \
    const QColor &name()                                                                                               \
    {                                                                                                                  \
        static const QColor color = QColor::fromRgb(r, g, b);                                                          \
        return color;                                                                                                  \
    }

// The three numbers are red, green and blue from 0 to 255; with no alpha given, fromRgb makes the
// colour opaque. Each name must match a declaration in the header, or callers of the declared
// function fail to link.
QUILLMOTE_DS_TOKEN(fg, 242, 242, 242)
QUILLMOTE_DS_TOKEN(mut, 157, 157, 157)
QUILLMOTE_DS_TOKEN(green, 40, 200, 64)
QUILLMOTE_DS_TOKEN(line, 51, 51, 51)
QUILLMOTE_DS_TOKEN(line2, 60, 60, 60)
QUILLMOTE_DS_TOKEN(bubbleIn, 20, 20, 20)
QUILLMOTE_DS_TOKEN(hover, 14, 14, 14)
QUILLMOTE_DS_TOKEN(greenBg, 6, 20, 10)
QUILLMOTE_DS_TOKEN(greenBgHover, 10, 33, 18)
QUILLMOTE_DS_TOKEN(greenBorder, 28, 74, 34)
QUILLMOTE_DS_TOKEN(greenDark, 6, 43, 12)
QUILLMOTE_DS_TOKEN(avatarTop, 18, 48, 31)
QUILLMOTE_DS_TOKEN(avatarBottom, 6, 20, 13)
QUILLMOTE_DS_TOKEN(tbarTop, 58, 58, 62)
QUILLMOTE_DS_TOKEN(tbarBottom, 44, 44, 48)
QUILLMOTE_DS_TOKEN(tbarTitle, 155, 155, 161)
QUILLMOTE_DS_TOKEN(tlRed, 255, 95, 87)
QUILLMOTE_DS_TOKEN(tlYellow, 254, 188, 46)

#undef QUILLMOTE_DS_TOKEN

} // namespace DS
