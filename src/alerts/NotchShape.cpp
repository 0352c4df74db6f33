/*
 * Traces a closed outline clockwise from the left end of the top edge.
 */
#include "alerts/NotchShape.h"

#include <algorithm>

QPainterPath NotchShape::path(const QRectF &rect) const
{
    // In a 40 by 20 rectangle both radii are limited to 10, so curves on one side cannot overlap.
    // A radius of 0 shrinks its curves to a point, which leaves square corners.
    const double half = std::min(rect.width(), rect.height()) / 2;
    const double t = std::min(topRadius, half);
    const double b = std::min(bottomRadius, half);
    QPainterPath path;
    path.moveTo(rect.left() + t, rect.top());
    path.lineTo(rect.right() - t, rect.top());
    path.quadTo(rect.topRight(), QPointF(rect.right(), rect.top() + t));
    path.lineTo(rect.right(), rect.bottom() - b);
    path.quadTo(rect.bottomRight(), QPointF(rect.right() - b, rect.bottom()));
    path.lineTo(rect.left() + b, rect.bottom());
    path.quadTo(rect.bottomLeft(), QPointF(rect.left(), rect.bottom() - b));
    path.lineTo(rect.left(), rect.top() + t);
    path.quadTo(rect.topLeft(), QPointF(rect.left() + t, rect.top()));
    path.closeSubpath();
    return path;
}
