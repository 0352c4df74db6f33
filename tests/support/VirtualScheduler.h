#pragma once

#include "common/Scheduler.h"

#include <QPointer>

#include <map>

// Virtual time: jobs run only inside advance(), in order of due time, then of scheduling.
class VirtualScheduler final : public Scheduler {
public:
    JobId schedule(Duration delay, std::function<void()> job, const QObject *context = nullptr) override;
    void cancel(JobId id) override;
    Duration now() const override { return m_now; }

    // Moves time forward by `by`, running every job that falls due, including jobs those jobs schedule.
    void advance(Duration by);
    // Runs the jobs due now (zero-delay jobs) without moving time.
    void runDue() { advance(Duration::zero()); }
    int pendingCount() const { return static_cast<int>(m_jobs.size()); }

private:
    struct Job {
        Duration due;
        std::function<void()> run;
        QPointer<const QObject> context;
        bool hasContext = false;
    };
    Duration m_now{0};
    JobId m_nextId = 1;
    std::map<JobId, Job> m_jobs;
};

// Installs a VirtualScheduler as the main scheduler for the lifetime of the guard.
class ScopedVirtualTime {
public:
    ScopedVirtualTime() { Scheduler::setMain(&m_scheduler); }
    ~ScopedVirtualTime() { Scheduler::setMain(nullptr); }
    ScopedVirtualTime(const ScopedVirtualTime &) = delete;
    ScopedVirtualTime &operator=(const ScopedVirtualTime &) = delete;
    VirtualScheduler &operator*() { return m_scheduler; }
    VirtualScheduler *operator->() { return &m_scheduler; }

private:
    VirtualScheduler m_scheduler;
};
