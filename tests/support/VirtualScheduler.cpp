/*
 * Runs jobs on a clock that moves only in advance(), on the caller's thread and without real
 * waiting.
 */
#include "support/VirtualScheduler.h"

#include <algorithm>

Scheduler::JobId VirtualScheduler::schedule(Duration delay, std::function<void()> job, const QObject *context)
{
    const JobId id = m_nextId++;
    m_jobs.emplace(id, Job{m_now + std::max(delay, Duration::zero()), std::move(job), context, context != nullptr});
    return id;
}

void VirtualScheduler::cancel(JobId id)
{
    m_jobs.erase(id);
}

void VirtualScheduler::advance(Duration by)
{
    const Duration target = m_now + by;
    for (;;) {
        auto next = m_jobs.end();
        for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
            if (it->second.due <= target && (next == m_jobs.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_jobs.end())
            break;
        Job job = std::move(next->second);
        m_jobs.erase(next);
        // The clock stands at the job's due time while it runs: in advance(100), a job due at 30
        // that schedules another 50 later has it run at 80, in the same call.
        m_now = std::max(m_now, job.due);
        if (!job.hasContext || job.context)
            job.run();
    }
    m_now = target;
}
