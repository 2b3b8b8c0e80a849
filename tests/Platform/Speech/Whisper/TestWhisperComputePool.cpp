#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

std::set<int> threadIds()
{
    std::set<int> ids;
    for (const QString& name : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ids.insert(name.toInt());
    return ids;
}

// A thread's scheduler state (R running, S sleeping, …) and its time on a CPU in nanoseconds.
char stateOf(int tid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray stat = file.readAll();
    // The state follows the command name, which is in parentheses and may hold spaces.
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat[close + 2] : '?';
}

qint64 cpuNanoseconds(int tid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toLongLong() : -1;
}

// Every item of [0, count) once: how often each was given, and the threads that ran them.
struct Coverage
{
    std::vector<int> times;
    std::set<int> threads;
};

Coverage cover(std::int64_t count, std::int64_t grain)
{
    Coverage coverage;
    coverage.times.assign(std::size_t(count), 0);
    std::mutex mutex;
    WhisperComputePool::run([&] {
        WhisperComputePool::parallelFor(count, grain, [&](std::int64_t first, std::int64_t last, int thread) {
            const std::lock_guard lock(mutex);
            coverage.threads.insert(thread);
            for (std::int64_t i = first; i < last; ++i)
                ++coverage.times[std::size_t(i)];
        });
    });
    return coverage;
}

} // namespace

class TestWhisperComputePool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const std::set<int> before = threadIds();
        // A product large enough for the matrix library to start threads of its own, if it could.
        const int size = 256;
        std::vector<float> a(size * size, 0.5f), b(size * size, 0.25f), c(size * size);
        WhisperComputePool::run([&] {
            m_computeThread = int(gettid());
            whisperSgemm(true, size, size, size, 1.0f, a.data(), size, b.data(), size, 0.0f, c.data(), size);
        });
        QCOMPARE(c[0], 0.5f * 0.25f * size);
        std::set<int> started;
        for (const int id : threadIds())
            if (!before.count(id))
                started.insert(id);
        // The compute thread and its helper, and no OpenMP team behind them.
        QCOMPARE(int(started.size()), WhisperComputePool::maxThreads());
        QVERIFY(started.count(m_computeThread));
        started.erase(m_computeThread);
        m_helperThread = *started.begin();
    }

    void everyItemIsGivenOnce_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<qint64>("grain");
        QTest::newRow("more chunks than the most") << qint64(1000) << qint64(1);
        QTest::newRow("uneven chunks") << qint64(37) << qint64(5);
        QTest::newRow("one chunk") << qint64(10) << qint64(10);
        QTest::newRow("grain above the count") << qint64(3) << qint64(100);
        QTest::newRow("one item") << qint64(1) << qint64(1);
    }

    void everyItemIsGivenOnce()
    {
        QFETCH(qint64, count);
        QFETCH(qint64, grain);
        const Coverage coverage = cover(count, grain);
        QCOMPARE(std::count(coverage.times.begin(), coverage.times.end(), 1), count);
        for (const int thread : coverage.threads)
            QVERIFY(thread >= 0 && thread < WhisperComputePool::maxThreads());
    }

    void outsideAJobTheCallerRunsItAll()
    {
        std::vector<int> threads;
        WhisperComputePool::parallelFor(100, 1, [&](std::int64_t first, std::int64_t last, int thread) {
            QCOMPARE(first, 0);
            QCOMPARE(last, 100);
            threads.push_back(thread);
        });
        QCOMPARE(threads, std::vector<int> {0});
    }

    void anErrorInEitherThreadReachesTheCaller()
    {
        for (int round = 0; round < 20; ++round) {
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, WhisperComputePool::run([] {
                WhisperComputePool::parallelFor(8, 1, [](std::int64_t first, std::int64_t, int) {
                    if (first == 7)
                        throw std::runtime_error("chunk failed");
                });
            }));
        }
        // The pool goes on working.
        const Coverage coverage = cover(64, 1);
        QCOMPARE(std::count(coverage.times.begin(), coverage.times.end(), 1), 64);
    }

    void waitingThreadsSleepInsteadOfSpinning()
    {
        cover(4096, 1);
        const qint64 helperAtEnd = cpuNanoseconds(m_helperThread);
        // Both wait for work: they go to sleep after a short poll, not after milliseconds of it.
        while (stateOf(m_helperThread) != 'S' || stateOf(m_computeThread) != 'S')
            std::this_thread::yield();
        const qint64 spun = cpuNanoseconds(m_helperThread) - helperAtEnd;
        QVERIFY2(spun < 20'000'000, qPrintable(QStringLiteral("the helper spun %1 ms").arg(double(spun) / 1e6)));
    }

private:
    int m_computeThread = 0;
    int m_helperThread = 0;
};

QTEST_GUILESS_MAIN(TestWhisperComputePool)
#include "TestWhisperComputePool.moc"
