/*
 * Runs delayed jobs on Qt's event loop and lets another scheduler stand in for the process-wide
 * one. Scheduling starts a Qt timer and files the job under the timer's number, with a second map
 * from job id to timer for cancelling. Both maps change together: a job leaves them when it is
 * cancelled or just before it runs.
 */
#include "common/Scheduler.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimerEvent>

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
    // Made on the first call that finds nothing installed. Its timers belong to the thread of that
    // call, which therefore has to be the one whose event loop runs the jobs.
    static QtScheduler realTime;
    return realTime;
}

void Scheduler::setMain(Scheduler *scheduler)
{
    g_installed.store(scheduler);
}

// One object's timers, not a QTimer for each job: a job that runs or is cancelled is done with at
// once, without an object to delete later, so a steady stream of short jobs posts nothing to the loop.
class QtScheduler::Timers final : public QObject {
public:
    QElapsedTimer clock;

    JobId add(Duration delay, std::function<void()> job, const QObject *context)
    {
        const JobId id = m_nextId++;
        const int timer = startTimer(std::max<Duration::rep>(0, delay.count()), Qt::PreciseTimer);
        m_jobs.emplace(timer, Job{id, std::move(job), context, context != nullptr});
        m_timerOf.emplace(id, timer);
        return id;
    }

    void remove(JobId id)
    {
        const auto found = m_timerOf.find(id);
        if (found == m_timerOf.end())
            return;
        killTimer(found->second);
        m_jobs.erase(found->second);
        m_timerOf.erase(found);
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        const auto found = m_jobs.find(event->timerId());
        if (found == m_jobs.end())
            return;
        // Qt's timers repeat until killed. The job also leaves both maps before it runs, so it may
        // schedule or cancel others, and cancelling its own id finds nothing.
        killTimer(found->first);
        Job job = std::move(found->second);
        m_jobs.erase(found);
        m_timerOf.erase(job.id);
        // A QPointer is null both when no context was given and when the context was destroyed;
        // `hasContext` tells the two apart.
        if (!job.hasContext || job.context)
            job.run();
    }

private:
    struct Job {
        JobId id;
        std::function<void()> run;
        QPointer<const QObject> context;
        bool hasContext;
    };

    JobId m_nextId = 1;
    std::unordered_map<int, Job> m_jobs; // by timer
    std::unordered_map<JobId, int> m_timerOf;
};

QtScheduler::QtScheduler()
    : m_timers(std::make_unique<Timers>())
{
    m_timers->clock.start();
}

QtScheduler::~QtScheduler() = default;

Scheduler::JobId QtScheduler::schedule(Duration delay, std::function<void()> job, const QObject *context)
{
    return m_timers->add(delay, std::move(job), context);
}

void QtScheduler::cancel(JobId id)
{
    m_timers->remove(id);
}

Scheduler::Duration QtScheduler::now() const
{
    return Duration(m_timers->clock.elapsed());
}
