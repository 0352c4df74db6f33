#pragma once

#include <QObject>
#include <QPointF>

class QPainter;
class QVariantAnimation;

// The green live dot whose faint ring grows and fades every 2.2 s, painted by its host widget, which
// repaints the dot's reach around its centre at each step; the ring stays still when the desktop asks for
// reduced motion.
class LiveDot final : public QObject {
    Q_OBJECT
public:
    explicit LiveDot(QObject *parent = nullptr);

    // Called when the dot appears: asks for reduced motion and, unless so, starts the ring.
    void start();
    // Called when the dot disappears.
    void stop();

    bool pulsing() const { return m_pulsing; }
    double ringScale() const;
    double ringOpacity() const;
    void paint(QPainter &painter, const QPointF &centre) const;

    static constexpr double diameter = 6;
    // How far from the centre the ring paints at its largest, its pen and antialiasing included.
    static constexpr double reach = 10;

Q_SIGNALS:
    // The ring moved: the area within `reach` of the centre needs painting.
    void stepped();

private:
    QVariantAnimation *m_clock;
    bool m_pulsing = false;
};
