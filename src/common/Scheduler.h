#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <QObject>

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

// Real time, on the event loop's timers.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    JobId schedule(Duration delay, std::function<void()> job, const QObject *context = nullptr) override;
    void cancel(JobId id) override;
    Duration now() const override;

private:
    class Timers;
    std::unique_ptr<Timers> m_timers;
};
