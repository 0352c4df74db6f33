// CPU time of the process while the capsule shows one message and nobody touches it, with the real
// panel on the X display; also how many paints reach the capsule's widgets and how many pixels they cover.
// Usage: capsule_idle [seconds=20] [pulse] [expanded]. Run it with bench/capsule_idle.sh, which gives it
// a display of its own (optionally with a compositor and at scale 2).
#include "alerts/NotchController.h"
#include "alerts/NotchOverlayView.h"
#include "ipc/IPCContract.h"
#include "platform/DesktopPlatform.h"
#include "platform/NotchPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    double seconds = 20;
    bool pulse = false;
    bool expanded = false;
    for (const QString &argument : arguments) {
        if (argument == u"pulse")
            pulse = true;
        else if (argument == u"expanded")
            expanded = true;
        else if (argument.toDouble() > 0)
            seconds = argument.toDouble();
    }

    NotchController notch({DesktopPlatform::screens(), DesktopPlatform::messageArrivalSound(),
                           DesktopPlatform::clipboard(), DesktopPlatform::notchPanel});
    NotifyFrame frame;
    frame.type = QStringLiteral("notify");
    frame.sender = QStringLiteral("bob");
    frame.title = QStringLiteral("Bob");
    frame.body = QStringLiteral("构建完成：全部 128 个测试通过，耗时 3.2 s。");
    frame.msgId = QStringLiteral("m1");
    notch.present(frame, 3, pulse);
    if (expanded)
        notch.model().onAction(NotchAction::Kind::expand);

    PaintCounter counter;
    // The arrival animations settle first; then only the endless ones run.
    QTimer::singleShot(2000, &app, [&] {
        app.installEventFilter(&counter);
        const double startCpu = processSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&, startCpu, wall] {
            const double cpu = processSeconds() - startCpu;
            const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
            const auto *panel = dynamic_cast<NotchPanel *>(notch.panel());
            std::printf("capsule idle (%s, %s, scale %.0f, %s): %.2f %% of a core over %.1f s; %.1f paints/s, "
                        "%.0f px/s repainted\n",
                        pulse ? "pulse" : "full", expanded ? "card" : "pill", panel ? panel->devicePixelRatioF() : 0.0,
                        panel && panel->isComposited() ? "compositor" : "no compositor", 100 * cpu / elapsed, elapsed,
                        static_cast<double>(counter.paints) / elapsed, static_cast<double>(counter.pixels) / elapsed);
            app.quit();
        });
    });
    return app.exec();
}
