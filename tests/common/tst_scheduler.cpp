/*
 * Checks two schedulers: VirtualScheduler, whose clock moves when a test calls advance(), and
 * QtScheduler, which runs jobs from the real event loop. Both give an id from schedule() that
 * cancel() takes. Virtual time allows exact claims about order and moment; the real-time tests
 * wait with a generous limit instead.
 */
#include "common/Scheduler.h"
#include "support/EventCount.h"
#include "support/VirtualScheduler.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

class SchedulerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void virtualTimeRunsJobsInDueOrder();
    void cancelledAndContextlessJobsDoNotRun();
    void realTimeRunsOnTheEventLoop();
    void realTimeJobsLeaveNothingToDelete();
};

void SchedulerTest::virtualTimeRunsJobsInDueOrder()
{
    VirtualScheduler scheduler;
    QStringList order;
    scheduler.schedule(300ms, [&] { order << QStringLiteral("b"); });
    scheduler.schedule(100ms, [&] {
        order << QStringLiteral("a");
        // Counts from the running job's due time: 100 + 100 = 200 ms, so it is absent at 199 ms
        // and has run at 200 ms.
        scheduler.schedule(100ms, [&] { order << QStringLiteral("nested"); });
    });
    // Due at the same moment as "b"; equal times run in the order of scheduling.
    scheduler.schedule(300ms, [&] { order << QStringLiteral("c"); });
    scheduler.advance(199ms);
    QCOMPARE(order, QStringList{QStringLiteral("a")});
    scheduler.advance(1ms);
    QCOMPARE(order, (QStringList{QStringLiteral("a"), QStringLiteral("nested")}));
    scheduler.advance(100ms);
    QCOMPARE(order,
             (QStringList{QStringLiteral("a"), QStringLiteral("nested"), QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(scheduler.now(), 300ms);
    QCOMPARE(scheduler.pendingCount(), 0);
}

void SchedulerTest::cancelledAndContextlessJobsDoNotRun()
{
    VirtualScheduler scheduler;
    int runs = 0;
    const auto id = scheduler.schedule(10ms, [&] { ++runs; });
    scheduler.cancel(id);
    auto context = std::make_unique<QObject>();
    scheduler.schedule(
        10ms, [&] { ++runs; }, context.get());
    // The context dies before the job is due, which has to drop the job.
    context.reset();
    scheduler.advance(1s);
    QCOMPARE(runs, 0);
}

void SchedulerTest::realTimeRunsOnTheEventLoop()
{
    QtScheduler scheduler;
    bool ran = false;
    bool cancelledRan = false;
    scheduler.schedule(5ms, [&] { ran = true; });
    scheduler.cancel(scheduler.schedule(5ms, [&] { cancelledRan = true; }));
    QTRY_VERIFY_WITH_TIMEOUT(ran, 5000);
    // One more pass gives a wrongly kept job its chance to run.
    QCoreApplication::processEvents();
    QVERIFY(!cancelledRan);
}

void SchedulerTest::realTimeJobsLeaveNothingToDelete()
{
    // Every message restarts a few short jobs: each must be done with when it runs or is cancelled, not
    // leave an object that the loop deletes in a pass of its own.
    QtScheduler scheduler;
    const EventCount deletes(QEvent::DeferredDelete, QCoreApplication::instance());
    int runs = 0;
    for (int i = 0; i < 50; ++i) {
        scheduler.schedule(0ms, [&] { ++runs; });
        // Adding 1000 makes a cancelled job that still runs stand out from the 50 expected ones.
        scheduler.cancel(scheduler.schedule(0ms, [&] { runs += 1000; }));
    }
    QTRY_COMPARE_WITH_TIMEOUT(runs, 50, 5000);
    // Delivers pending deletions now, so that the counter would see them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCOMPARE(runs, 50);
    QCOMPARE(deletes.seen(), 0);
}

QTEST_GUILESS_MAIN(SchedulerTest)
#include "tst_scheduler.moc"
