#include "alerts/LiveDot.h"

#include "app/DesignSystem.h"
#include "platform/ReducedMotion.h"

#include <QEasingCurve>
#include <QPainter>

namespace {

constexpr qint64 ringMilliseconds = 2200;

} // namespace

void LiveDot::start()
{
    if (m_pulsing || ReducedMotion::enabled())
        return;
    m_pulsing = true;
    m_since.start();
}

void LiveDot::stop()
{
    m_pulsing = false;
}

double LiveDot::progress() const
{
    static const QEasingCurve easeOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    const qint64 intoRing = m_since.elapsed() % ringMilliseconds;
    return easeOut.valueForProgress(static_cast<double>(intoRing) / ringMilliseconds);
}

double LiveDot::ringScale() const
{
    return m_pulsing ? 1 + 1.4 * progress() : 1;
}

double LiveDot::ringOpacity() const
{
    return m_pulsing ? 0.45 * (1 - progress()) : 0.45;
}

QColor LiveDot::ringColor() const
{
    QColor ring = DS::green();
    ring.setAlphaF(ringOpacity());
    return ring;
}

double LiveDot::extent() const
{
    const double radius = diameter / 2;
    if (ringColor().alpha() == 0)
        return radius + 1;
    return radius * ringScale() + 1.5 * ringScale() / 2 + 1;
}

void LiveDot::paint(QPainter &painter, const QPointF &centre) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = diameter / 2;
    const QColor ring = ringColor();
    const double ringRadius = radius * ringScale();
    painter.setPen(QPen(ring, 1.5 * ringScale()));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, ringRadius, ringRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::green());
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}
