#include "alerts/LiveDot.h"

#include "app/DesignSystem.h"
#include "platform/ReducedMotion.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

LiveDot::LiveDot(QObject *parent)
    : QObject(parent)
    , m_clock(new QVariantAnimation(this)) {
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_clock->setEasingCurve(easeOut);
    m_clock->setStartValue(0.0);
    m_clock->setEndValue(1.0);
    m_clock->setDuration(2200);
    m_clock->setLoopCount(-1);
    connect(m_clock, &QVariantAnimation::valueChanged, this, &LiveDot::stepped);
}

void LiveDot::start() {
    if (m_pulsing || ReducedMotion::enabled())
        return;
    m_pulsing = true;
    m_clock->start();
}

void LiveDot::stop() {
    m_clock->stop();
    m_pulsing = false;
}

double LiveDot::ringScale() const {
    return m_pulsing ? 1 + 1.4 * m_clock->currentValue().toDouble() : 1;
}

double LiveDot::ringOpacity() const {
    return m_pulsing ? 0.45 * (1 - m_clock->currentValue().toDouble()) : 0.45;
}

void LiveDot::paint(QPainter &painter, const QPointF &centre) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = diameter / 2;
    QColor ring = DS::green();
    ring.setAlphaF(ringOpacity());
    const double ringRadius = radius * ringScale();
    painter.setPen(QPen(ring, 1.5 * ringScale()));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, ringRadius, ringRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::green());
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}
