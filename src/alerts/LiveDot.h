#pragma once

#include <QObject>
#include <QPointF>

class QPainter;
class QVariantAnimation;
class QWidget;

// The green live dot whose faint ring grows and fades every 2.2 s, painted by its host widget; the ring
// stays still when the desktop asks for reduced motion.
class LiveDot final : public QObject {
    Q_OBJECT
public:
    explicit LiveDot(QWidget *host);

    // Called when the dot appears: asks for reduced motion and, unless so, starts the ring.
    void start();
    // Called when the dot disappears.
    void stop();

    bool pulsing() const { return m_pulsing; }
    double ringScale() const;
    double ringOpacity() const;
    void paint(QPainter &painter, const QPointF &centre) const;

    static constexpr double diameter = 6;

private:
    QWidget *m_host;
    QVariantAnimation *m_clock;
    bool m_pulsing = false;
};
