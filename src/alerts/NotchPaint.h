#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRegion>
#include <QSizeF>
#include <QString>

class QPainter;

// Drawing shared by the capsule's views: soft shadows, badges, the avatar tile.
namespace NotchPaint {

// A Gaussian-like shadow of `path` in `color`, blurred over `radius`, moved by `offset`.
// With `within`, only the parts of the shadow in those rectangles are drawn: at a whole scale a frame that
// repaints a few small rectangles then blits a few small pieces, where the whole image under their clip
// would cost about as much as all of it, on threads of its own at scale 2.
void drawShadow(QPainter &painter, const QPainterPath &path, const QColor &color, double radius, const QPointF &offset,
                const QRegion &within = {});
// How many blurred shadows are kept for reuse now.
int cachedShadowCount();

// The green count badges (queued and unread): size for a text, and painting into a rectangle of that size.
QSizeF badgeSize(const QString &text);
void drawBadge(QPainter &painter, const QRectF &rect, const QString &text);

// The avatar tile with its initial; `attention` 0 to 1 grows it by up to 12 % with a green glow.
void drawAvatar(QPainter &painter, const QRectF &rect, const QString &handle, double attention = 0);
// How far beyond the edges of its square of `size` drawAvatar paints at `attention`, on a device of `ratio`.
double avatarReach(double size, double attention, double ratio);

} // namespace NotchPaint
