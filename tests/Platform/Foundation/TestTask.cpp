#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Foundation/Task.h"

#include <QTest>

#include <atomic>
#include <latch>

class TestTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waitReturnsValueOrRethrows()
    {
        QCOMPARE(Task<int>::start([] { return 7; }).wait(), 7);
        auto failing = Task<int>::start([]() -> int { throw MirvaneError(QStringLiteral("engine failed")); });
        try {
            failing.wait();
            QFAIL("expected a throw");
        } catch (const MirvaneError& error) {
            QCOMPARE(error.description(), QStringLiteral("engine failed"));
        }
    }

    void cancelStopsCooperativeSleep()
    {
        std::latch started(1);
        auto task = Task<bool>::start([&] {
            started.count_down();
            return CurrentTask::sleep(30.0);
        });
        started.wait();
        QVERIFY(!task.waitFor(0.05));
        task.cancel();
        QCOMPARE(task.wait(), false);
        QVERIFY(task.isCancelled());
    }

    void checkCancellationThrowsInsideCancelledTask()
    {
        std::latch cancelled(1);
        auto task = Task<void>::start([&] {
            cancelled.wait();
            CurrentTask::checkCancellation();
        });
        task.cancel();
        cancelled.count_down();
        QVERIFY_THROWS_EXCEPTION(CancelledError, task.wait());
        QVERIFY(!CurrentTask::isCancelled());
    }

    void serialQueueRunsJobsInOrderOneAtATime()
    {
        SerialQueue queue(QStringLiteral("mirvane.test"));
        std::atomic<int> running {0};
        std::atomic<bool> overlapped {false};
        std::vector<int> order;
        for (int i = 0; i < 20; ++i) {
            queue.async([&, i] {
                if (running.fetch_add(1) != 0)
                    overlapped = true;
                order.push_back(i);
                running.fetch_sub(1);
            });
        }
        QCOMPARE(queue.sync([&] { return int(order.size()); }), 20);
        QVERIFY(!overlapped);
        QVERIFY(std::is_sorted(order.begin(), order.end()));
        QCOMPARE(queue.sync([&] { return queue.sync([] { return 5; }); }), 5);
    }

    void serialQueueSurvivesThrowingJob()
    {
        SerialQueue queue(QStringLiteral("mirvane.test"));
        auto failed = queue.submit([]() -> int { throw MirvaneError(QStringLiteral("bad")); });
        QVERIFY_THROWS_EXCEPTION(MirvaneError, failed.get());
        queue.async([] { throw MirvaneError(QStringLiteral("unobserved")); });
        QCOMPARE(queue.sync([] { return 3; }), 3);
    }
};

QTEST_GUILESS_MAIN(TestTask)
#include "TestTask.moc"
