#pragma once

#include <QColor>

// The notch capsule's palette: fixed sRGB colours, opaque, independent of the desktop's theme.
namespace DS {

const QColor &fg();
const QColor &mut();
const QColor &green();
const QColor &line();
const QColor &line2();
const QColor &bubbleIn();
const QColor &hover();
const QColor &greenBg();
const QColor &greenBgHover();
const QColor &greenBorder();
const QColor &greenDark();
const QColor &avatarTop();
const QColor &avatarBottom();
const QColor &tbarTop();
const QColor &tbarBottom();
const QColor &tbarTitle();
const QColor &tlRed();
const QColor &tlYellow();

} // namespace DS
