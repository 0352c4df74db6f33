#pragma once

#include <QPainterPath>
#include <QRectF>

// The outline of the notch wings and the card: square or rounded top corners, rounded bottom corners,
// each corner a quadratic curve through the rectangle's corner; radii are clamped to half the shorter side.
struct NotchShape {
    double topRadius = 0;
    double bottomRadius = 0;

    QPainterPath path(const QRectF &rect) const;
};
