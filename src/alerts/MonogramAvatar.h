#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// The sender's picture for a banner: a green disc with one or two white letters of the handle.
namespace MonogramAvatar {

inline constexpr int pixelSize = 176;

// #28C840.
const QColor &brandGreen();
// One or two upper-cased user-perceived characters of the handle, or "?".
QString initials(const QString &handle);
// The monogram drawn afresh, pixelSize × pixelSize; a null image when it cannot be made.
QImage image(const QString &handle);
// The monogram as PNG; empty when it cannot be made.
QByteArray pngData(const QString &handle);

} // namespace MonogramAvatar
