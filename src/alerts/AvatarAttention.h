#pragma once

#include <QObject>

class QVariantAnimation;

// The avatar's endless grow-and-glow pulse (0.75 s each way, ease-in-out); it runs whatever the
// reduce-motion setting says. Its host repaints the tile and its glow at each step.
class AvatarAttention final : public QObject {
    Q_OBJECT
public:
    explicit AvatarAttention(QObject *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    // Runs the cycle while the host is shown.
    void start();
    void stop();

    // 0 at rest (scale 1, no glow) to 1 (scale 1.12, glow of opacity 0.65 and radius 4).
    double phase() const;
    // How far beyond the tile's edges the grown tile and its glow paint, antialiasing included.
    static constexpr double reach = 10;

Q_SIGNALS:
    // The phase moved: the tile within `reach` needs painting.
    void stepped();

private:
    QVariantAnimation *m_clock;
    bool m_active = false;
    bool m_started = false;
};
