#include "common/Scheduler.h"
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
};

void SchedulerTest::virtualTimeRunsJobsInDueOrder()
{
    VirtualScheduler scheduler;
    QStringList order;
    scheduler.schedule(300ms, [&] { order << u"b"_qs; });
    scheduler.schedule(100ms, [&] {
        order << u"a"_qs;
        scheduler.schedule(100ms, [&] { order << u"nested"_qs; });
    });
    scheduler.schedule(300ms, [&] { order << u"c"_qs; });
    scheduler.advance(199ms);
    QCOMPARE(order, QStringList{u"a"_qs});
    scheduler.advance(1ms);
    QCOMPARE(order, (QStringList{u"a"_qs, u"nested"_qs}));
    scheduler.advance(100ms);
    QCOMPARE(order, (QStringList{u"a"_qs, u"nested"_qs, u"b"_qs, u"c"_qs}));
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
    scheduler.schedule(10ms, [&] { ++runs; }, context.get());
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
    QCoreApplication::processEvents();
    QVERIFY(!cancelledRan);
}

QTEST_GUILESS_MAIN(SchedulerTest)
#include "tst_scheduler.moc"
