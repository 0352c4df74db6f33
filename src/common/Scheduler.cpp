/*
 * Runs delayed jobs on single-shot Qt timers and picks the scheduler that the process uses. Each
 * pending job has an id and an entry in a map, which it leaves by firing or by being cancelled.
 * Firing depends on the event loop of the thread that called schedule().
 */
#include "common/Scheduler.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace {
std::atomic<Scheduler *> g_installed{nullptr};
}

Scheduler &Scheduler::main()
{
    if (Scheduler *installed = g_installed.load())
        return *installed;
    // Built on the first call that finds nothing installed, then kept for the rest of the process.
    static QtScheduler realTime;
    return realTime;
}

void Scheduler::setMain(Scheduler *scheduler)
{
    g_installed.store(scheduler);
}

struct QtScheduler::Timers {
    QElapsedTimer clock;
    JobId nextId = 1;
    std::unordered_map<JobId, QPointer<QTimer>> live;
};

QtScheduler::QtScheduler()
    : m_timers(std::make_unique<Timers>())
{
    m_timers->clock.start();
}

QtScheduler::~QtScheduler()
{
    // Pending timers are deleted at once, since their callbacks hold `this` and must not fire
    // later.
    for (auto &[id, timer] : m_timers->live)
        delete timer.data();
}

Scheduler::JobId QtScheduler::schedule(Duration delay, std::function<void()> job, const QObject *context)
{
    const JobId id = m_timers->nextId++;
    auto *timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<const QObject> guard(context);
    // A null guard alone could mean either no context or a destroyed one; only the second skips
    // the job.
    const bool hasContext = context != nullptr;
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, guard, hasContext, job = std::move(job)] {
        // The entry goes before the job runs, so a job that cancels its own id does nothing. The
        // timer is still emitting here, hence deleteLater().
        m_timers->live.erase(id);
        timer->deleteLater();
        if (!hasContext || guard)
            job();
    });
    m_timers->live.emplace(id, timer);
    // A negative delay counts as zero.
    timer->start(std::max<Duration::rep>(0, delay.count()));
    return id;
}

void QtScheduler::cancel(JobId id)
{
    const auto it = m_timers->live.find(id);
    if (it == m_timers->live.end())
        return;
    if (QTimer *timer = it->second) {
        timer->stop();
        timer->deleteLater();
    }
    m_timers->live.erase(it);
}

Scheduler::Duration QtScheduler::now() const
{
    return Duration(m_timers->clock.elapsed());
}
