/*
 * Feeds queued jobs to one thread in the order they were posted. The mutex guards the queue and
 * the stop flag, and the condition variable wakes the thread for either.
 */
#include "common/SerialWorker.h"

SerialWorker::~SerialWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialWorker::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        // Tested under the lock, so simultaneous first posts start only one thread.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { serve(); });
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialWorker::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping, with nothing left to do
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Running unlocked lets other threads post meanwhile.
        lock.unlock();
        job();
        lock.lock();
    }
}
