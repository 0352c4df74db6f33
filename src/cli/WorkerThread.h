#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>

#include <exception>
#include <thread>

// Runs a blocking job on a thread of its own, so that a job that never ends holds up no other one, and
// lets a coroutine await it without blocking its own thread. The coroutine resumes on the thread that
// awaited; an exception thrown by the job is rethrown there.
namespace WorkerThread {

template<typename Job, typename T = std::invoke_result_t<Job>>
QCoro::Task<T> run(Job job)
{
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    std::thread([promise = std::move(promise), job = std::move(job)]() mutable {
        try {
            promise.addResult(job());
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
    }).detach();
    co_return co_await future;
}

} // namespace WorkerThread
