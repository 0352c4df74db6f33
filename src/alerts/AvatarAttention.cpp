#include "alerts/AvatarAttention.h"

#include <QEasingCurve>
#include <QPointF>
#include <QVariantAnimation>

namespace {

double easeInOut(double progress) {
    static const QEasingCurve curve = [] {
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        bezier.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return bezier;
    }();
    return curve.valueForProgress(progress);
}

} // namespace

AvatarAttention::AvatarAttention(QObject *parent)
    : QObject(parent)
    , m_clock(new QVariantAnimation(this)) {
    m_clock->setStartValue(0.0);
    m_clock->setEndValue(2.0);
    m_clock->setDuration(1500);
    m_clock->setLoopCount(-1);
    connect(m_clock, &QVariantAnimation::valueChanged, this, &AvatarAttention::stepped);
}

void AvatarAttention::setActive(bool active) {
    m_active = active;
    if (!active)
        m_clock->stop();
    else if (m_started)
        m_clock->start();
}

void AvatarAttention::start() {
    m_started = true;
    if (m_active && m_clock->state() != QAbstractAnimation::Running)
        m_clock->start();
}

void AvatarAttention::stop() {
    m_started = false;
    m_clock->stop();
}

double AvatarAttention::phase() const {
    if (!m_active || m_clock->state() != QAbstractAnimation::Running)
        return 0;
    const double cycle = m_clock->currentValue().toDouble();
    return cycle <= 1 ? easeInOut(cycle) : 1 - easeInOut(cycle - 1);
}
