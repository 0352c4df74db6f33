#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <QObject>
#include <QPointer>

// Runs delayed jobs on the main thread; every timer of the application goes through one, so tests can
// replace real time with virtual time.
class Scheduler {
public:
    using Duration = std::chrono::milliseconds;
    using JobId = std::uint64_t;

    virtual ~Scheduler() = default;

    // Runs `job` once after `delay` on the main thread. A `context` that is gone by then skips the job.
    virtual JobId schedule(Duration delay, std::function<void()> job, const QObject *context = nullptr) = 0;
    // Cancelling a job that already ran or was cancelled does nothing.
    virtual void cancel(JobId id) = 0;
    // Monotonic time, for throttles and intervals.
    virtual Duration now() const = 0;

    // The process-wide scheduler; a real-time one unless a test installed another.
    static Scheduler &main();
    // Installs `scheduler` as the process-wide one (nullptr restores real time). Not owned.
    static void setMain(Scheduler *scheduler);
};

// Real time, on QTimer.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    JobId schedule(Duration delay, std::function<void()> job, const QObject *context = nullptr) override;
    void cancel(JobId id) override;
    Duration now() const override;

private:
    struct Timers;
    std::unique_ptr<Timers> m_timers;
};

// Virtual time for tests: jobs run only inside advance(), in order of due time, then of scheduling.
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
