#pragma once

#include <QElapsedTimer>

// The avatar's endless grow-and-glow pulse (0.75 s each way, ease-in-out); it runs whatever the
// reduce-motion setting says. Its host paints the frames.
class AvatarAttention final {
public:
    void setActive(bool active);
    // Runs the cycle while the host is shown.
    void start();
    void stop();
    bool isRunning() const { return m_active && m_started; }

    // 0 at rest (scale 1, no glow) to 1 (scale 1.12, glow of opacity 0.65 and radius 4).
    double phase() const;
    // How far beyond the tile's edges the grown tile and its glow paint, antialiasing included.
    static constexpr double reach = 10;

private:
    QElapsedTimer m_since;
    bool m_active = false;
    bool m_started = false;
};
