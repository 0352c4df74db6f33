#pragma once

#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

// The tray icon while messages are unread: the last sender's initial on a green tile, with a red badge
// counting them; drawn for any size and pixel ratio.
struct TrayTile {
    QString initial;
    qint64 count = 0;
    // Bounce and blink: the tile drawn scaled about its centre and with this opacity.
    qreal scale = 1.0;
    qreal opacity = 1.0;

    // The largest `scale` of a bounce. A tray icon cannot draw outside its square, so the icon keeps the
    // tile this much smaller at rest: at the peak the tile and its badge fill the square, uncut.
    static constexpr qreal peakScale = 1.18;

    // Draws the tile into the square (0, 0, size, size).
    void paint(QPainter &painter, qreal size) const;
    QImage image(int size, qreal devicePixelRatio = 1.0) const;
    // An icon that paints the tile, with room for the bounce, at whatever size and pixel ratio it is asked
    // for.
    QIcon icon() const;
    // Draws the tile as the icon does into the square (0, 0, size, size).
    void paintAsIcon(QPainter &painter, qreal size) const;

    // The count in decimal, or "99+" above 99.
    static QString badgeText(qint64 count);
    // Where the badge with `text` sits on a tile of `size`: flush with the top and right edges.
    static QRectF badgeRect(qreal size, const QString &text);
};
