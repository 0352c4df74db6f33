#include "alerts/LiveDot.h"

#include "app/DesignSystem.h"
#include "platform/ReducedMotion.h"

#include <QCache>
#include <QEasingCurve>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

constexpr qint64 ringMilliseconds = 2200;

} // namespace

void LiveDot::start()
{
    // A repeated start() keeps the running clock, so the ring does not jump back. Reduced motion
    // switched on during a pulse takes effect at the next stop() and start().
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

namespace {

// The opaque ring grown by `scale` around `centre`, drawn once per quarter of a device pixel of its radius
// and per quarter pixel of its centre's place between device pixels; its fade is the opacity it is drawn
// with. Stroked afresh, an antialiased ring is cut into spans enough for the raster engine to hand them to
// threads at scale 2, at every frame.
void drawRing(QPainter &painter, const QPointF &centre, double scale, double opacity)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double radius = LiveDot::diameter / 2;
    const int radiusStep = static_cast<int>(std::lround(radius * scale * ratio * 4));
    const double grown = radiusStep / (radius * ratio * 4);
    // The painter's offsets are whole device pixels: the centre's fraction of one is the same on the device.
    const QPointF device = centre * ratio;
    const QPoint whole(static_cast<int>(std::floor(device.x())), static_cast<int>(std::floor(device.y())));
    const QPoint quarters(static_cast<int>(std::lround((device.x() - whole.x()) * 4)),
                          static_cast<int>(std::lround((device.y() - whole.y()) * 4)));
    const int half = static_cast<int>(std::ceil(LiveDot::reach * ratio)) + 1;
    static QCache<QString, QPixmap> rings(96);
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(radiusStep).arg(quarters.x()).arg(quarters.y()).arg(ratio);
    QPixmap *ring = rings.object(key);
    if (!ring) {
        ring = new QPixmap(2 * half, 2 * half);
        ring->setDevicePixelRatio(ratio);
        ring->fill(Qt::transparent);
        QPainter onRing(ring);
        onRing.setRenderHint(QPainter::Antialiasing);
        onRing.setPen(QPen(DS::green(), 1.5 * grown));
        onRing.setBrush(Qt::NoBrush);
        const QPointF middle(QPointF(half + quarters.x() / 4.0, half + quarters.y() / 4.0) / ratio);
        onRing.drawEllipse(middle, radius * grown, radius * grown);
        onRing.end();
        rings.insert(key, ring);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawPixmap(QPointF(whole - QPoint(half, half)) / ratio, *ring);
    painter.restore();
}

} // namespace

void LiveDot::paint(QPainter &painter, const QPointF &centre) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = diameter / 2;
    if (const QColor ring = ringColor(); ring.alpha() > 0)
        drawRing(painter, centre, ringScale(), ring.alphaF());
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::green());
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}
