/*
 * Moves a number to its target with a clock that runs linearly from 0 to 1. Each tick is turned
 * back into elapsed seconds, so the NotchAnimation alone shapes the path: halfway through 300 ms,
 * step() receives 0.15.
 */
#include "alerts/NotchTween.h"

#include <QVariantAnimation>

NotchTween::NotchTween(double value, QObject *parent)
    : QObject(parent)
    , m_value(value)
    , m_from(value)
    , m_to(value)
    , m_clock(new QVariantAnimation(this))
{
    m_clock->setStartValue(0.0);
    m_clock->setEndValue(1.0);
    connect(m_clock, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &progress) { step(progress.toDouble() * m_clock->duration() / 1000.0); });
    connect(m_clock, &QVariantAnimation::finished, this, [this] { step(m_clock->duration() / 1000.0); });
}

bool NotchTween::isRunning() const
{
    return m_clock->state() == QAbstractAnimation::Running;
}

void NotchTween::animateTo(double target, const NotchAnimation &animation)
{
    m_clock->stop();
    // Starting from the present value avoids a jump when a move is interrupted: stopped at 0.4,
    // the next one begins at 0.4.
    m_from = m_value;
    m_to = target;
    m_animation = animation;
    const int milliseconds = static_cast<int>(animation.duration().count());
    if (animation.isNone() || milliseconds <= 0 || m_from == m_to) {
        const bool moved = m_value != target;
        m_value = target;
        if (moved)
            Q_EMIT valueChanged();
        Q_EMIT settled();
        return;
    }
    m_clock->setDuration(milliseconds);
    m_clock->start();
}

void NotchTween::step(double seconds)
{
    // The last step assigns the target itself, so neither rounding nor the curve's end value can
    // leave the number beside it.
    const bool done = seconds * 1000.0 >= m_clock->duration();
    m_value = done ? m_to : m_from + (m_to - m_from) * m_animation.progress(seconds);
    Q_EMIT valueChanged();
    if (done)
        Q_EMIT settled();
}
