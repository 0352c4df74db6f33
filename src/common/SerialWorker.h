#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

// One thread of its own that runs blocking jobs one after another for as long as the worker lives, so
// that a steady stream of jobs reuses one thread (and its allocator arena) instead of starting a thread
// per job. A coroutine awaits a job without blocking its own thread and resumes on it; an exception of
// the job is rethrown there. The thread starts with the first job; destroying the worker finishes the
// jobs already given and ends it.
class SerialWorker {
public:
    SerialWorker() = default;
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    // Throws std::system_error when no thread can be started.
    template<typename Job, typename T = std::invoke_result_t<Job>>
    QCoro::Task<T> run(Job job)
    {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        post([promise, job = std::move(job)]() mutable {
            try {
                promise->addResult(job());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        co_return co_await future;
    }

    // Destroys `retired` on the worker's thread, after the jobs given before: freeing a large structure
    // costs its thread about as much as building it did. Where no thread can be started, it goes here.
    template<typename T>
    void retire(T retired)
    {
        auto held = std::make_shared<T>(std::move(retired));
        try {
            post([held = std::move(held)]() mutable { held.reset(); });
        } catch (const std::system_error &) {
        }
    }

private:
    void post(std::function<void()> job);
    void serve();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};
