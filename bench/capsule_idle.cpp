// CPU time of the process while the capsule shows one message and nobody touches it, with the real
// panel on the X display; also how many paints reach the capsule's widgets and how many pixels they cover.
// Usage: capsule_idle [seconds=20] [pulse] [expanded] [floor] [shots=DIR] [arrivals=N]. With `arrivals=N`
// N more messages a second arrive while it measures, which all wait behind the one shown, as in steady
// traffic: the capsule's share of that traffic's cost. With `shots=DIR` it also saves
// what the screen shows of the panel at 8 moments of one avatar pulse, as DIR/capsule-<scale>x-<n>.png.
// With `floor` it measures its reference
// instead: a bare window of the panel's size and place that fills the two rectangles the capsule once
// repainted at each frame (10 px around the dot and the avatar) at the capsule's 20 frames a second.
// Run it with bench/capsule_idle.sh, which gives it a display of its own (optionally with a compositor
// and at scale 2).
#include "SampleFrames.h"
#include "alerts/NotchCompactCapsule.h"
#include "alerts/NotchController.h"
#include "alerts/NotchOverlayView.h"
#include "platform/DesktopPlatform.h"
#include "platform/NotchPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Counts paint events of every widget and the device-independent pixels they ask to repaint.
class PaintCounter final : public QObject {
public:
    long long paints = 0;
    long long pixels = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            ++paints;
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                pixels += static_cast<long long>(rect.width()) * rect.height();
        }
        return false;
    }
};

// The reference: a translucent frameless window that repaints two fixed rectangles at the capsule's rate.
class FloorWindow final : public QWidget {
public:
    FloorWindow(const QRect &geometry, QList<QRect> rects)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , m_rects(std::move(rects))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setGeometry(geometry);
        m_frames.setInterval(NotchCompactCapsule::frameInterval);
        QObject::connect(&m_frames, &QTimer::timeout, this, [this] {
            for (const QRect &rect : std::as_const(m_rects))
                update(rect);
        });
        m_frames.start();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(0, 0, 0, 230));
    }

private:
    QList<QRect> m_rects;
    QTimer m_frames;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    double seconds = 20;
    bool pulse = false;
    bool expanded = false;
    bool floor = false;
    QString shots;
    int arrivals = 0;
    for (const QString &argument : arguments) {
        if (argument == u"pulse")
            pulse = true;
        else if (argument == u"expanded")
            expanded = true;
        else if (argument == u"floor")
            floor = true;
        else if (argument.startsWith(u"shots="))
            shots = argument.mid(6);
        else if (argument.startsWith(u"arrivals="))
            arrivals = argument.mid(9).toInt();
        else if (argument.toDouble() > 0)
            seconds = argument.toDouble();
    }

    NotchController notch({DesktopPlatform::screens(), DesktopPlatform::messageArrivalSound(),
                           DesktopPlatform::clipboard(), DesktopPlatform::notchPanel});
    notch.present(bobsFinishedBuild(), 3, pulse);
    if (expanded)
        notch.model().onAction(NotchAction::Kind::expand);

    PaintCounter counter;
    std::unique_ptr<FloorWindow> floorWindow;
    // The arrival animations settle first (and the reference shows in place of the capsule); then only the
    // endless ones run.
    QTimer::singleShot(1000, &app, [&] {
        if (floor) {
            auto *panel = dynamic_cast<NotchPanel *>(notch.panel());
            const NotchCompactCapsule *capsule = panel->findChild<NotchOverlayView *>()->capsule();
            const auto around = [capsule](const QRectF &piece) {
                return piece.adjusted(-10, -10, 10, 10).toAlignedRect().translated(capsule->pos());
            };
            const NotchCompactCapsule::Layout &pieces = capsule->pieces();
            const QRect geometry = panel->geometry();
            panel->hide();
            floorWindow =
                std::make_unique<FloorWindow>(geometry, QList<QRect>{around(pieces.dot), around(pieces.avatar)});
            floorWindow->show();
        }
    });
    for (int shot = 0; shot < 8 && !shots.isEmpty(); ++shot) {
        QTimer::singleShot(1000 + shot * 1500 / 8, &app, [&, shot] {
            const auto *panel = dynamic_cast<NotchPanel *>(notch.panel());
            const QRect area = panel->geometry();
            panel->screen()
                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                .save(shots + QStringLiteral("/capsule-%1x-%2.png").arg(panel->devicePixelRatioF()).arg(shot));
        });
    }
    QTimer traffic;
    traffic.setTimerType(Qt::PreciseTimer);
    QElapsedTimer trafficClock;
    qint64 arrived = 0;
    QObject::connect(&traffic, &QTimer::timeout, &app, [&] {
        // As many as are due by now: a timer of a millisecond falls behind under load.
        for (const qint64 due = trafficClock.elapsed() * arrivals / 1000; arrived < due; ++arrived)
            notch.present(bobsFinishedBuild(), 3, pulse);
    });
    QTimer::singleShot(2000, &app, [&] {
        if (arrivals > 0) {
            trafficClock.start();
            traffic.start(1);
        }
        app.installEventFilter(&counter);
        const double startCpu = processSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&, startCpu, wall] {
            const double cpu = processSeconds() - startCpu;
            const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
            const auto *panel = dynamic_cast<NotchPanel *>(notch.panel());
            std::printf("%s %s (%s, %s, scale %.0f, %s): %.2f %% of a core over %.1f s; %.1f paints/s, "
                        "%.0f px/s repainted\n",
                        floor ? "floor" : "capsule",
                        arrivals > 0 ? qPrintable(QStringLiteral("with %1 arrivals/s").arg(arrivals)) : "idle",
                        pulse ? "pulse" : "full", expanded ? "card" : "pill", panel ? panel->devicePixelRatioF() : 0.0,
                        panel && panel->isComposited() ? "compositor" : "no compositor", 100 * cpu / elapsed, elapsed,
                        static_cast<double>(counter.paints) / elapsed, static_cast<double>(counter.pixels) / elapsed);
            app.quit();
        });
    });
    return app.exec();
}
