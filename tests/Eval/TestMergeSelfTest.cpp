/*
 * Runs the merge self-test against a scripted model, or against the shipped runtime that has none,
 * and checks its report, log and exit status. Fixture joins the fakes into the environment the
 * self-test needs; a test picks the settings, may set driftOn, calls run once and then reads
 * output, log and the runtime's counters. The expected numbers hang together: of 18 cases, 13 pass
 * the gate and 10 are altered, and the self-test asks the model in two passes.
 */
#include "Engine/Formatting/MergeGate.h"
#include "Eval/MergeSelfTest.h"
#include "Fakes/FakeLanguageModelRuntime.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/LanguageModel/LanguageModelRuntimeUnavailable.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <future>

namespace {

// The self-test with the scripted model (or the shipped unavailable runtime), the manual clock
// and main queue. Sleeps of the model task move both.
struct Fixture
{
    explicit Fixture(MergeSettings settings, bool unavailable = false)
        : defaults(dir.filePath(QStringLiteral("defaults.json")))
        , settings(std::move(settings))
        , unavailable(unavailable)
    {
        // Plays a model that knows the table: it finds the case by its input and answers with the
        // expected text. Input outside the table comes back unchanged.
        runtime.script.answer = [this](const QString& input) {
            // The model task may ask from another thread than the test's, and the counts in asked
            // change with each question.
            std::lock_guard lock(mutex);
            for (const MergeSelfTest::Case& test : MergeSelfTest::cases()) {
                if (test.input == input)
                    return ++asked[input] == driftOn ? input + QStringLiteral(" Again") : test.expected;
            }
            return input;
        };
    }

    int run()
    {
        // The two runtimes are different classes, so one side needs the cast for the conditional
        // to yield a reference to their common base.
        LanguageModelRuntime& chosen = unavailable ? static_cast<LanguageModelRuntime&>(shipped) : runtime;
        const MergeSelfTest::Environment environment {
            MergeRefiner::Dependencies {
                chosen, runtime.downloader, runtime.tokenizers, &defaults, settings, clock, main, {}},
            [this](const std::function<bool()>& done) { QVERIFY(main.runUntil(done, 300.0)); },
            [this](double seconds) {
                std::promise<void> slept;
                // Time moves on the main queue, and the sleeper blocks until that step has run. It
                // must therefore not be the thread that runs the queue, or it would wait for
                // itself. The wait also keeps the captured references valid.
                main.post([&] {
                    clock.advance(seconds);
                    main.advance(seconds);
                    slept.set_value();
                });
                slept.get_future().wait();
                return true;
            },
        };
        QTextStream stream(&output);
        return MergeSelfTest::run(stream, environment);
    }

    // Members are built in this order: the directory must exist before defaults takes a path in
    // it, and the clock before the runtime takes its address.
    QTemporaryDir dir;
    ManualClock clock;
    ManualMainQueue main;
    UserDefaults defaults;
    FakeLanguageModelRuntime runtime {&clock};
    LanguageModelRuntimeUnavailable shipped;
    MergeSettings settings;
    bool unavailable;
    LogCapture log;
    QString output;
    std::mutex mutex;
    // How often each input has been asked, over both passes.
    QMap<QString, int> asked;
    // The answer to the case asked for this many times drifts (0: never).
    int driftOn = 0;
};

MergeSettings on()
{
    MergeSettings settings;
    settings.merge = QStringLiteral("1");
    return settings;
}

} // namespace

class TestMergeSelfTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableMatchesTheGate()
    {
        QCOMPARE(MergeSelfTest::cases().size(), std::size_t(18));
        int altered = 0;
        for (const MergeSelfTest::Case& test : MergeSelfTest::cases()) {
            // Each case states whether it should reach the model, and the gate alone must agree,
            // with no model involved.
            QCOMPARE(MergeGate::passes(test.input), test.reachesModel);
            altered += test.expected != test.input ? 1 : 0;
        }
        QCOMPARE(altered, 10);
    }

    // The gate check needs no model and still reports 13 of 18, but the merge cases cannot run, so
    // the status is 1 and no pass is printed.
    void withoutAModelItSaysWhatItCouldNotCheck()
    {
        Fixture f(on(), true);
        QCOMPARE(f.run(), 1);
        QVERIFY(f.output.contains(QStringLiteral("▸ gate: 13/18 reach the model\n")));
        QVERIFY(!f.output.contains(QStringLiteral("MISMATCH")));
        QVERIFY(f.output.contains(QStringLiteral("✗ merge model not loaded — could not check: the 18 merge cases")));
        QVERIFY(!f.output.contains(QStringLiteral("── pass")));
        QVERIFY(f.log.contains(QStringLiteral("merge model unavailable (no on-device language-model runtime")));
    }

    // The run the program entry makes, on this machine's shipped runtime (its own ctest entry
    // sets MIRVANE_MERGE=1).
    void shippedRuntime()
    {
        if (!qEnvironmentVariableIsSet("MIRVANE_MERGE"))
            QSKIP("needs MIRVANE_MERGE=1");
        LogCapture log;
        // This overload takes no stream or environment, so the test looks at the status and the
        // log.
        QCOMPARE(MergeSelfTest::run(), 1);
        QVERIFY(log.contains(QStringLiteral("mirvane: ✗ merge model unavailable (no on-device language-model runtime "
                                            "is available on this system")));
    }

    void disabledPrintsOnlyTheHint()
    {
        MergeSettings off;
        off.merge = QStringLiteral("0");
        Fixture f(off);
        QCOMPARE(f.run(), 1);
        // Comparing the whole output proves that neither the gate check nor a pass was started.
        QCOMPARE(f.output,
            QStringLiteral("MergeRefiner is disabled — it is OFF by default now. Re-run with MIRVANE_MERGE=1, or turn "
                           "on \"AI formatting\" in Settings (mirvane.merge.enabled).\n"));
    }

    void gateOffSkipsTheGateCheck()
    {
        MergeSettings settings = on();
        settings.mergeAlways = QStringLiteral("1");
        Fixture f(settings);
        QCOMPARE(f.run(), 0);
        QVERIFY(
            f.output.startsWith(QStringLiteral("⚠️ MIRVANE_MERGE_ALWAYS=1 — gate is off, every case reaches the "
                                               "model.\n   Unset it to check the gate.\n\n")));
        QVERIFY(!f.output.contains(QStringLiteral("▸ gate:")));
        QVERIFY(f.output.contains(QStringLiteral("[skip] We meet on Monday. We also meet on Thursday.")));
        // With the gate off all 18 cases are asked in both passes, 36 questions instead of the 26
        // in aRightModelPasses.
        QCOMPARE(f.runtime.passes(), 2 * 18);
    }

    void aRightModelPasses()
    {
        Fixture f(on());
        QCOMPARE(f.run(), 0);
        QVERIFY(f.output.contains(QStringLiteral("── pass 1\n  ✓ 0.00s       Let's meet on Sunday.\n")));
        QVERIFY(f.output.contains(QStringLiteral("▸ 18/18 exact · 10 altered · cache stable\n")));
        QVERIFY(!f.output.contains(QStringLiteral("idle-unload check")));
        // Just the 13 cases that pass the gate are asked, once in each pass; the other five still
        // count as exact.
        QCOMPARE(f.runtime.passes(), 2 * 13);
    }

    void driftFails()
    {
        Fixture f(on());
        // Pass 1 is answered correctly and pass 2 gets the input with " Again" added, so the texts
        // differ both from pass 1 and from the expected ones.
        f.driftOn = 2;
        QCOMPARE(f.run(), 1);
        QVERIFY(f.output.contains(QStringLiteral("       ⚠️ DRIFT from pass 1: Let's meet on Sunday.\n")));
        QVERIFY(f.output.contains(QStringLiteral("       want  Let's meet on Sunday.\n")));
        QVERIFY(f.output.contains(QStringLiteral("cache DRIFTED")));
    }

    void memoryChecksWithAShortIdleTime()
    {
        MergeSettings settings = on();
        // The short idle time brings in the memory checks, which aRightModelPasses shows are left
        // out under the default.
        settings.idleUnloadSeconds = QStringLiteral("10");
        Fixture f(settings);
        QCOMPARE(f.run(), 0);
        QVERIFY(f.output.contains(QStringLiteral("\n\n▸ idle-unload check — waiting 10s (active 2.00 GB)…\n")));
        QVERIFY(f.output.contains(QStringLiteral("  active 2.00 GB → 0.00 GB · model released · ✓\n")));
        QVERIFY(f.output.contains(QStringLiteral("· merge after reload ✓\n")));
        QVERIFY(f.output.contains(QStringLiteral("  release() on toggle-off · active 2.00 GB → 0.00 GB · ✓\n")));
        // One load for the passes and one for the merge after the idle unload; the release on
        // toggle-off adds none.
        QCOMPARE(f.runtime.loads(), 2);
    }
};

QTEST_GUILESS_MAIN(TestMergeSelfTest)
#include "TestMergeSelfTest.moc"
