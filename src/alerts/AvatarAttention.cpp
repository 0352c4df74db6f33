/*
 * Computes the pulse on demand from one clock and two flags; whichever flag completes the pair
 * restarts the clock, so a pulse begins at rest.
 */
#include "alerts/AvatarAttention.h"

#include <QEasingCurve>
#include <QPointF>

namespace {

constexpr qint64 stepMilliseconds = 750;

double easeInOut(double progress)
{
    static const QEasingCurve curve = [] {
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        bezier.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return bezier;
    }();
    return curve.valueForProgress(progress);
}

} // namespace

void AvatarAttention::setActive(bool active)
{
    if (active && !m_active && m_started)
        m_since.start();
    m_active = active;
}

void AvatarAttention::start()
{
    if (!m_started)
        m_since.start();
    m_started = true;
}

void AvatarAttention::stop()
{
    m_started = false;
}

double AvatarAttention::phase() const
{
    if (!isRunning())
        return 0;
    // A grow step, then a shrink step.
    const qint64 intoCycle = m_since.elapsed() % (2 * stepMilliseconds);
    // At 900 ms, step is 150 / 750 = 0.2 and the shrink half gives 1 - easeInOut(0.2).
    const double step = static_cast<double>(intoCycle % stepMilliseconds) / stepMilliseconds;
    return intoCycle < stepMilliseconds ? easeInOut(step) : 1 - easeInOut(step);
}
