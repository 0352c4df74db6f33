#pragma once

#include "alerts/NotchAnimation.h"

#include <QObject>

class QVariantAnimation;

// One number of a view (an opacity, an offset) that moves to new targets along a NotchAnimation.
class NotchTween final : public QObject {
    Q_OBJECT
public:
    explicit NotchTween(double value, QObject *parent = nullptr);

    double value() const { return m_value; }
    double target() const { return m_to; }
    bool isRunning() const;
    // Moves from the current value to `target`; with no animation the value jumps at once.
    void animateTo(double target, const NotchAnimation &animation);

Q_SIGNALS:
    void valueChanged();
    // The value reached its target.
    void settled();

private:
    void step(double seconds);

    double m_value;
    double m_from;
    double m_to;
    NotchAnimation m_animation;
    QVariantAnimation *m_clock;
};
