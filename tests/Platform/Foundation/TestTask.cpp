/*
 * Covers how background tasks deliver results, get cancelled and end with their scope, and how a
 * serial queue orders its jobs. The timing is made exact by a manual clock and a manual main
 * queue: a test first waits until the worker is asleep or has posted its call, and only then
 * advances, cancels, shuts down or destroys. What a task returned or threw is read through wait.
 */
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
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
        TaskScope tasks;
        QCOMPARE(Task<int>::start(tasks, [] { return 7; }).wait(), 7);
        auto failing = Task<int>::start(tasks, []() -> int { throw MirvaneError(QStringLiteral("engine failed")); });
        try {
            failing.wait();
            QFAIL("expected a throw");
        } catch (const MirvaneError& error) {
            QCOMPARE(error.description(), QStringLiteral("engine failed"));
        }
    }

    void cancelStopsCooperativeSleep()
    {
        ManualClock clock;
        TaskScope tasks;
        auto task = Task<bool>::start(tasks, [&] { return CurrentTask::sleep(clock, 30.0); });
        // Without this the clock could be advanced before the sleep has begun, and the 29 seconds
        // would not count towards the 30.
        QVERIFY(clock.waitForSleepers());
        clock.advance(29.0);
        QVERIFY(!task.isFinished());
        task.cancel();
        // The sleep still had a second to go, so it is the cancellation that ends it, reported as
        // false and not as an exception.
        QCOMPARE(task.wait(), false);
        QVERIFY(task.isCancelled());
    }

    void checkCancellationThrowsInsideCancelledTask()
    {
        std::latch cancelled(1);
        TaskScope tasks;
        auto task = Task<void>::start(tasks, [&] {
            // Holds the task back until cancel has been called, so the check below is certain to
            // see it.
            cancelled.wait();
            CurrentTask::checkCancellation();
        });
        task.cancel();
        cancelled.count_down();
        QVERIFY_THROWS_EXCEPTION(CancelledError, task.wait());
        // The state belongs to the task, not to the thread that cancelled it.
        QVERIFY(!CurrentTask::isCancelled());
    }

    void sleepEndsWhenTheClockPassesItsEnd()
    {
        ManualClock clock;
        TaskScope tasks;
        auto task = Task<bool>::start(tasks, [&] { return CurrentTask::sleep(clock, 0.25); });
        QVERIFY(clock.waitForSleepers());
        clock.advance(0.2);
        QVERIFY(!task.isFinished());
        // 0.2 and 0.05 add up to just 0.25, so reaching the end exactly is enough to finish the
        // sleep with true.
        clock.advance(0.05);
        QCOMPARE(task.wait(), true);
    }

    // Shutdown cancels every running task and returns only when each has ended, including one
    // blocked on the main thread that is busy shutting down.
    void shutdownCancelsAndJoinsWhatStillRuns()
    {
        ManualClock clock;
        ManualMainQueue mainQueue;
        std::atomic<bool> sleeperEnded {false};
        std::atomic<bool> invokeRan {false};
        TaskScope tasks;
        auto sleeper = Task<bool>::start(tasks, [&] {
            const bool slept = CurrentTask::sleep(clock, 3600.0);
            sleeperEnded = true;
            return slept;
        });
        auto invoker = Task<void>::start(tasks, [&] { mainQueue.invoke([&] { invokeRan = true; }); });
        QVERIFY(clock.waitForSleepers());
        // Both tasks are now blocked, one on the clock and one on a main thread that serves
        // nothing during the shutdown. Neither can end except by being cancelled.
        QVERIFY(mainQueue.waitForPosted());
        QCOMPARE(tasks.runningCount(), std::size_t(2));

        tasks.shutdown();
        QVERIFY(sleeperEnded);
        QCOMPARE(tasks.runningCount(), std::size_t(0));
        QCOMPARE(sleeper.wait(), false);
        QVERIFY_THROWS_EXCEPTION(CancelledError, invoker.wait());
        // The abandoned call never runs, even when the queue is served afterwards.
        mainQueue.runPending();
        QVERIFY(!invokeRan);
    }

    void taskStartedAfterShutdownNeverRuns()
    {
        TaskScope tasks;
        tasks.shutdown();
        bool ran = false;
        auto task = Task<void>::start(tasks, [&] { ran = true; });
        // The handle comes back already finished, so wait throws at once and does not block.
        QVERIFY(task.isFinished());
        QVERIFY(task.isCancelled());
        QVERIFY_THROWS_EXCEPTION(CancelledError, task.wait());
        QVERIFY(!ran);
    }

    // A call the queue drops unrun (it is destroyed) releases its worker instead of leaving it
    // waiting for ever.
    void invokeDroppedByTheQueueReleasesTheWorker()
    {
        TaskScope tasks;
        auto mainQueue = std::make_unique<ManualMainQueue>();
        // Binds the queue itself and not the unique_ptr, which the test thread resets while the
        // worker is still waiting.
        auto task = Task<int>::start(tasks, [&queue = *mainQueue] { return queue.invoke([] { return 1; }); });
        QVERIFY(mainQueue->waitForPosted());
        // Safe to destroy only after waitForPosted, when the worker has put its call in the queue.
        mainQueue.reset();
        QVERIFY_THROWS_EXCEPTION(CancelledError, task.wait());
    }

    void serialQueueRunsJobsInOrderOneAtATime()
    {
        SerialQueue queue(QStringLiteral("mirvane.test"));
        std::atomic<int> running {0};
        std::atomic<bool> overlapped {false};
        std::vector<int> order;
        for (int i = 0; i < 20; ++i) {
            queue.async([&, i] {
                // fetch_add returns the earlier value, so anything but 0 means that another job is
                // inside. The plain vector below has no lock and relies on the jobs not
                // overlapping.
                if (running.fetch_add(1) != 0)
                    overlapped = true;
                order.push_back(i);
                running.fetch_sub(1);
            });
        }
        // The sync job queues up behind the 20 others, so its return also shows that they have all
        // run and that order can be read here.
        QCOMPARE(queue.sync([&] { return int(order.size()); }), 20);
        QVERIFY(!overlapped);
        QVERIFY(std::is_sorted(order.begin(), order.end()));
        // A sync from inside one of the queue's own jobs has to run in place; queued behind the
        // job that waits for it, it would never start.
        QCOMPARE(queue.sync([&] { return queue.sync([] { return 5; }); }), 5);
    }

    void serialQueueSurvivesThrowingJob()
    {
        SerialQueue queue(QStringLiteral("mirvane.test"));
        auto failed = queue.submit([]() -> int { throw MirvaneError(QStringLiteral("bad")); });
        QVERIFY_THROWS_EXCEPTION(MirvaneError, failed.get());
        // Nobody holds a future for this job, so the queue must catch the exception itself. The
        // next sync shows that it still serves jobs.
        queue.async([] { throw MirvaneError(QStringLiteral("unobserved")); });
        QCOMPARE(queue.sync([] { return 3; }), 3);
    }
};

QTEST_GUILESS_MAIN(TestTask)
#include "TestTask.moc"
