/*
 * Exercises two main queues: QtMainQueue, served by the running event loop, and ManualMainQueue,
 * where the test itself moves time and serves the calls. Worker tasks post or invoke into a queue
 * while the test thread goes on serving it, through the QTRY macros for the first and runUntil for
 * the second. A worker inside invoke needs the test thread, so these tests let it finish before
 * they call wait.
 */
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/Task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QThread>

#include <atomic>

class TestMainQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cancelledAfterNeverRuns()
    {
        QtMainQueue queue;
        bool cancelledRan = false;
        bool laterRan = false;
        WorkItem cancelled = queue.after(0.01, [&] { cancelledRan = true; });
        queue.after(0.05, [&] { laterRan = true; });
        cancelled.cancel();
        // The later item is due 0.04 s after the cancelled one, so once it has run, the cancelled
        // one has had its chance too.
        QTRY_VERIFY_WITH_TIMEOUT(laterRan, 5000);
        QVERIFY(!cancelledRan);
    }

    void postRunsInOrderOnMainThread()
    {
        QtMainQueue queue;
        QStringList order;
        TaskScope tasks;
        Task<void> worker = Task<void>::start(tasks, [&] {
            queue.post([&] {
                QVERIFY(queue.isMainThread());
                order << QStringLiteral("a");
            });
            queue.post([&] { order << QStringLiteral("b"); });
        });
        // This blocks the main thread, so post must return without waiting for it; the two
        // closures run afterwards, while QTRY_COMPARE spins the event loop.
        worker.wait();
        QTRY_COMPARE(order, (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    }

    void invokeFromWorkerReturnsMainThreadValue()
    {
        QtMainQueue queue;
        TaskScope tasks;
        Task<QThread*> worker
            = Task<QThread*>::start(tasks, [&] { return queue.invoke([] { return QThread::currentThread(); }); });
        QTRY_VERIFY(worker.isFinished());
        QCOMPARE(worker.wait(), QCoreApplication::instance()->thread());
    }

    void invokeRethrowsAndRefusesOnMainThread()
    {
        QtMainQueue queue;
        TaskScope tasks;
        Task<void> worker
            = Task<void>::start(tasks, [&] { queue.invoke([] { throw MirvaneError(QStringLiteral("boom")); }); });
        QTRY_VERIFY(worker.isFinished());
        QVERIFY_THROWS_EXCEPTION(MirvaneError, worker.wait());
        // On the main thread invoke would wait for itself, so it must throw instead.
        QVERIFY_THROWS_EXCEPTION(MainQueueMisuse, queue.invoke([] { return 1; }));
    }

    void manualQueueFiresDelayedItemsInDueOrder()
    {
        ManualMainQueue queue;
        QStringList order;
        queue.after(2.0, [&] { order << QStringLiteral("late"); });
        WorkItem dropped = queue.after(1.0, [&] { order << QStringLiteral("dropped"); });
        queue.after(1.0, [&] {
            order << QStringLiteral("early");
            queue.post([&] { order << QStringLiteral("posted by early"); });
        });
        dropped.cancel();
        // 1.5 passes the items due at 1.0 but not the one at 2.0, and what "early" posts runs
        // within the same advance. The next step brings the time to 2.5.
        queue.advance(1.5);
        QCOMPARE(order, (QStringList {QStringLiteral("early"), QStringLiteral("posted by early")}));
        queue.advance(1.0);
        QCOMPARE(order.last(), QStringLiteral("late"));
        QCOMPARE(queue.delayedCount(), 0);
    }

    void manualQueueServesInvokeFromWorker()
    {
        ManualMainQueue queue;
        TaskScope tasks;
        Task<int> worker = Task<int>::start(tasks, [&] { return queue.invoke([] { return 42; }); });
        QVERIFY(queue.runUntil([&] { return worker.isFinished(); }));
        QCOMPARE(worker.wait(), 42);
    }
};

QTEST_GUILESS_MAIN(TestMainQueue)
#include "TestMainQueue.moc"
