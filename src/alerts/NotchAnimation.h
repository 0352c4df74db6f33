#pragma once

#include <chrono>

// How an animated change of the capsule's model moves: not at all, a damped spring or an ease-out curve.
class NotchAnimation {
public:
    enum class Curve { none, spring, easeOut };

    NotchAnimation() = default;
    static NotchAnimation spring(double response, double dampingFraction);
    static NotchAnimation easeOut(double seconds);

    // The capsule's animations; the first three ask the desktop's reduce-motion setting at each call.
    static NotchAnimation appear();
    static NotchAnimation expand();
    static NotchAnimation hide();
    static NotchAnimation feedbackIn();
    static NotchAnimation feedbackOut();

    Curve curve() const { return m_curve; }
    bool isNone() const { return m_curve == Curve::none; }
    // Until a spring has settled within 0.1 % of its target, or the ease-out curve's length.
    std::chrono::milliseconds duration() const;
    // Progress from 0 to 1 after `seconds`; an underdamped spring overshoots 1 on its way.
    double progress(double seconds) const;

    double response() const { return m_response; }
    double dampingFraction() const { return m_damping; }
    double seconds() const { return m_seconds; }

    friend bool operator==(const NotchAnimation &, const NotchAnimation &) = default;

private:
    Curve m_curve = Curve::none;
    double m_response = 0;
    double m_damping = 0;
    double m_seconds = 0;
};
