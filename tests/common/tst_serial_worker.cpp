/*
 * Exercises SerialWorker from a thread with a Qt event loop: which thread runs the jobs, how a
 * thrown exception travels, and what the destructor does with jobs still waiting. The await helper
 * turns a coroutine task into a plain optional, so that a test slot, which is no coroutine, can
 * compare the result.
 */
#include "common/SerialWorker.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <atomic>
#include <optional>
#include <stdexcept>

namespace {

// Awaits `task` on this thread, spinning its event loop meanwhile.
template<typename T>
std::optional<T> await(QCoro::Task<T> task)
{
    std::optional<T> result;
    bool done = false;
    // Everything comes in as a parameter because the lambda object is gone after this statement,
    // while the coroutine frame keeps its parameters; captures would dangle after the first
    // suspension.
    [](QCoro::Task<T> awaited, std::optional<T> &into, bool &finished) -> QCoro::Task<> {
        into = co_await std::move(awaited);
        finished = true;
    }(std::move(task), result, done);
    // qWaitFor gives up after its default 5 seconds, and the caller then gets an empty optional.
    if (!QTest::qWaitFor([&] { return done; }))
        return std::nullopt;
    return result;
}

} // namespace

// Jobs run one after another on one thread of the worker's, for as long as it lives.
class SerialWorkerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyJobRunsOnTheSameThread();
    void anExceptionReachesTheAwaiter();
    void endingFinishesTheGivenJobs();
};

void SerialWorkerTest::everyJobRunsOnTheSameThread()
{
    SerialWorker worker;
    const auto threadOfJob = [&] {
        return await(worker.run([] { return reinterpret_cast<quintptr>(QThread::currentThreadId()); }));
    };
    const std::optional<quintptr> first = threadOfJob();
    QVERIFY(first);
    QVERIFY(*first != reinterpret_cast<quintptr>(QThread::currentThreadId()));
    for (int i = 0; i < 20; ++i)
        QCOMPARE(threadOfJob(), first);
}

void SerialWorkerTest::anExceptionReachesTheAwaiter()
{
    SerialWorker worker;
    bool caught = false;
    bool done = false;
    // The try block must enclose co_await, since that is where the job's exception is thrown
    // again.
    [](SerialWorker &on, bool &threw, bool &finished) -> QCoro::Task<> {
        try {
            co_await on.run([]() -> int { throw std::runtime_error("unreadable"); });
        } catch (const std::runtime_error &) {
            threw = true;
        }
        finished = true;
    }(worker, caught, done);
    QTRY_VERIFY(done);
    QVERIFY(caught);
    QCOMPARE(await(worker.run([] { return 7; })), std::optional(7)); // the thread goes on
}

void SerialWorkerTest::endingFinishesTheGivenJobs()
{
    // Atomic because the jobs count on the worker's thread and the test reads on its own.
    std::atomic<int> ran = 0;
    {
        // The inner scope ends the worker while jobs still wait: five sleeps of 5 ms take at least
        // 25 ms, far longer than giving them.
        SerialWorker worker;
        for (int i = 0; i < 5; ++i)
            worker.run([&ran] {
                QThread::msleep(5);
                return ++ran;
            });
    }
    QCOMPARE(ran.load(), 5);
}

QTEST_GUILESS_MAIN(SerialWorkerTest)
#include "tst_serial_worker.moc"
