/*
 * Describes motion as plain values: a curve kind with its parameters, from which duration() and
 * progress() compute their results on demand. The named factories choose the numbers, and appear,
 * expand and hide swap their spring for a short ease-out when reduced motion is on. A caller
 * passes the seconds elapsed to progress() and, once duration() has passed, gets 1.
 */
#include "alerts/NotchAnimation.h"

#include "platform/ReducedMotion.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

QEasingCurve easeOutCurve()
{
    // The cubic Bézier (0, 0, 0.58, 1) that declarative toolkits call ease-out.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

NotchAnimation NotchAnimation::spring(double response, double dampingFraction)
{
    NotchAnimation animation;
    animation.m_curve = Curve::spring;
    animation.m_response = response;
    animation.m_damping = dampingFraction;
    return animation;
}

NotchAnimation NotchAnimation::easeOut(double seconds)
{
    NotchAnimation animation;
    animation.m_curve = Curve::easeOut;
    animation.m_seconds = seconds;
    return animation;
}

NotchAnimation NotchAnimation::appear()
{
    return ReducedMotion::enabled() ? easeOut(0.18) : spring(0.38, 0.72);
}

NotchAnimation NotchAnimation::expand()
{
    return ReducedMotion::enabled() ? easeOut(0.16) : spring(0.3, 0.82);
}

NotchAnimation NotchAnimation::hide()
{
    return ReducedMotion::enabled() ? easeOut(0.16) : spring(0.32, 1.0);
}

NotchAnimation NotchAnimation::feedbackIn()
{
    return easeOut(0.12);
}

NotchAnimation NotchAnimation::feedbackOut()
{
    return easeOut(0.2);
}

std::chrono::milliseconds NotchAnimation::duration() const
{
    double seconds = 0;
    switch (m_curve) {
    case Curve::none:
        break;
    case Curve::easeOut:
        seconds = m_seconds;
        break;
    case Curve::spring: {
        const double omega = 2 * std::numbers::pi / m_response;
        // Time for the decay factor exp(-damping * omega * t) to fall to 1/1000. For spring(0.3,
        // 0.82) omega is about 20.94, so 6.908 / 17.17 gives 0.4022 s, rounded up to 403 ms. The
        // floor of 0.05 keeps the time finite for a spring without damping.
        seconds = std::log(1000.0) / (std::max(m_damping, 0.05) * omega);
        break;
    }
    }
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

double NotchAnimation::progress(double seconds) const
{
    if (m_curve == Curve::none)
        return 1;
    if (seconds <= 0)
        return 0;
    if (m_curve == Curve::easeOut) {
        // Comes before the division, so a length of zero never divides.
        if (seconds >= m_seconds)
            return 1;
        static const QEasingCurve curve = easeOutCurve();
        return curve.valueForProgress(seconds / m_seconds);
    }
    if (seconds >= duration().count() / 1000.0)
        return 1;
    // A unit spring released from rest: response is the undamped period.
    const double omega = 2 * std::numbers::pi / m_response;
    const double zeta = m_damping;
    // At critical damping the damped frequency below would be 0 and the last formula would divide
    // by it. hide() takes this path with damping 1.
    if (zeta >= 1)
        return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * seconds) *
                   (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
}
