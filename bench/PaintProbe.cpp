// Loaded into a Qt program with LD_PRELOAD: writes when its first window, and optionally the first widget
// of a named class, has been painted, in milliseconds since the launcher started the process, then ends
// the process. Read from the environment:
//   PAINT_PROBE_LAUNCHED_NS  the launcher's CLOCK_MONOTONIC reading, in nanoseconds, just before it started us
//   PAINT_PROBE_REPORT       the file that gets one line "window <ms>" and, with a class, "content <ms>"
//   PAINT_PROBE_CLASS        optional: the class (QObject::inherits) whose first paint is the content's
// A frame counts as painted once the event that painted it has ended (Qt flushes it to the display
// there), so the figure is taken on the next pass of the event loop, ahead of what else that pass runs.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

double millisSinceLaunch()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double nowNs = static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
    return (nowNs - qEnvironmentVariable("PAINT_PROBE_LAUNCHED_NS").toDouble()) / 1e6;
}

class Probe final : public QObject {
public:
    Probe()
        : m_contentClass(qgetenv("PAINT_PROBE_CLASS"))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const auto *widget = static_cast<QWidget *>(watched);
        if (!m_windowSeen && widget->isWindow()) {
            m_windowSeen = true;
            recordNext(windowPainted);
        }
        if (!m_contentSeen && !m_contentClass.isEmpty() && widget->inherits(m_contentClass.constData())) {
            m_contentSeen = true;
            recordNext(contentPainted);
        }
        return false;
    }

    bool event(QEvent *event) override
    {
        if (event->type() == windowPainted)
            record("window");
        else if (event->type() == contentPainted)
            record("content");
        else
            return QObject::event(event);
        return true;
    }

private:
    static constexpr auto windowPainted = static_cast<QEvent::Type>(QEvent::User + 1);
    static constexpr auto contentPainted = static_cast<QEvent::Type>(QEvent::User + 2);

    // A posted event of high priority goes ahead of the work that the painted pass queued.
    void recordNext(QEvent::Type what) { QCoreApplication::postEvent(this, new QEvent(what), Qt::HighEventPriority); }

    void record(const char *what)
    {
        m_lines += QByteArray(what) + ' ' + QByteArray::number(millisSinceLaunch(), 'f', 2) + '\n';
        if (++m_recorded < (m_contentClass.isEmpty() ? 1 : 2))
            return;
        QFile report(qEnvironmentVariable("PAINT_PROBE_REPORT"));
        if (report.open(QIODevice::WriteOnly | QIODevice::Append))
            report.write(m_lines);
        report.close();
        ::_exit(0);
    }

    QByteArray m_contentClass;
    bool m_windowSeen = false;
    bool m_contentSeen = false;
    int m_recorded = 0;
    QByteArray m_lines;
};

void install()
{
    QCoreApplication::instance()->installEventFilter(new Probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
