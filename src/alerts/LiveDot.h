#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPointF>

class QPainter;

// The green live dot whose faint ring grows and fades every 2.2 s (ease-out), painted by its host widget,
// which also decides when to paint the next frame; the ring stays still when the desktop asks for reduced
// motion.
class LiveDot final {
public:
    // Called when the dot appears: asks for reduced motion and, unless so, starts the ring.
    void start();
    // Called when the dot disappears.
    void stop();

    bool pulsing() const { return m_pulsing; }
    double ringScale() const;
    double ringOpacity() const;
    void paint(QPainter &painter, const QPointF &centre) const;
    // How far from the centre the dot and its ring paint now, their pen and antialiasing included.
    double extent() const;

    static constexpr double diameter = 6;
    // How far from the centre the ring paints at its largest, its pen and antialiasing included.
    static constexpr double reach = 10;

private:
    // 0 to 1 over each 2.2 s of the ring's life, eased.
    double progress() const;
    QColor ringColor() const;

    QElapsedTimer m_since;
    bool m_pulsing = false;
};
