/*
 * Drives a MergeRefiner through loading, passes, keep-warm and release over a scripted runtime,
 * and judges it by the returned text, the runtime's counters and the log. Time is manual, so
 * pauses and idle periods cost no real waiting. Calling load() also serves as the way to wait for
 * background loading or rebuilding to end, while gates hold a load or a stream half-way so that
 * overlaps happen on demand. Log texts are compared literally, so a changed wording or number
 * format breaks tests here.
 */
#include "Engine/Formatting/FormattingSettingsKeys.h"
#include "Engine/Formatting/MergeRefiner.h"
#include "Fakes/FakeLanguageModelRuntime.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/LanguageModel/LanguageModelRuntimeUnavailable.h"
#include "support/Gate.h"
#include "support/Reach.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// It is 50 characters long and contains a marker, so it passes the gate. The log expectations
// further down ("50→21") and the token budget of a pass depend on that length.
const QString corrected = QStringLiteral("Call me on Tuesday, no wait, call me on Wednesday.");

MergeSettings enabled()
{
    // The explicit "1" outranks the stored setting, so the refiner is switched on although the
    // fixture's defaults start out empty.
    MergeSettings settings;
    settings.merge = QStringLiteral("1");
    return settings;
}

// A refiner over the scripted runtime, with the manual clock and main queue. Pauses of the
// keep-warm loop move the manual clock unless a test gives its own.
struct Fixture
{
    // Settings and sleep are taken by value and moved into the refiner's dependencies, so a test
    // has to shape them before building the fixture. Later changes go through the defaults, the
    // script or the clock.
    explicit Fixture(MergeSettings settings = enabled(), std::function<bool(double)> sleep = {})
        : defaults(dir.filePath(QStringLiteral("defaults.json")))
    {
        if (!sleep) {
            // Advancing the clock in place of waiting lets the keep-warm loop reach its time limit
            // at once. A false result reports cancellation and leaves the clock alone. The lambda
            // captures this, so a Fixture must stay at the address where it was built.
            sleep = [this](double seconds) {
                if (CurrentTask::isCancelled())
                    return false;
                clock.advance(seconds);
                return true;
            };
        }
        refiner = std::make_unique<MergeRefiner>(MergeRefiner::Dependencies {runtime, runtime.downloader,
            runtime.tokenizers, &defaults, std::move(settings), clock, main, std::move(sleep)});
    }
    // The refiner was handed the runtime, clock, queue and defaults of this fixture, so it is
    // destroyed while they still exist.
    ~Fixture() { refiner.reset(); }

    // Moves the clock and the main queue's timers together.
    void elapse(double seconds)
    {
        // The clock goes first, so a timer that fires in the next line already reads the new time
        // when it works out how long the model was idle.
        clock.advance(seconds);
        main.advance(seconds);
    }

    // Members are initialised in declaration order: dir has to come before defaults, whose path it
    // supplies, and clock before runtime, which takes its address. The log is declared before the
    // refiner and so outlives it.
    QTemporaryDir dir;
    ManualClock clock;
    ManualMainQueue main;
    UserDefaults defaults;
    FakeLanguageModelRuntime runtime {&clock};
    LogCapture log;
    std::unique_ptr<MergeRefiner> refiner;
};

} // namespace

// Each slot builds its own fixture, so counters such as loads() and passes() start afresh and can
// be compared with absolute numbers.
class TestMergeRefiner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fit characters / 3 + 24, rounded down and kept between 32 and 256. So 26 gives 8 +
    // 24 = 32 and 27 gives 33, while 695 gives 231 + 24 = 255 and 696 reaches the upper limit.
    // Both sides of each limit are pinned.
    void tokenBudget_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("tokens");
        QTest::newRow("0") << 0 << 32;
        QTest::newRow("26") << 26 << 32;
        QTest::newRow("27") << 27 << 33;
        QTest::newRow("695") << 695 << 255;
        QTest::newRow("696") << 696 << 256;
        QTest::newRow("5000") << 5000 << 256;
    }
    void tokenBudget()
    {
        QFETCH(int, characters);
        QFETCH(int, tokens);
        QCOMPARE(MergeRefiner::tokenBudget(characters), tokens);
    }

    // Pins the prompts by size instead of repeating them. An edit that changes a length must
    // update the figure here, and a change in the number of examples also shifts the message count
    // of the prefix checked further down.
    void promptTexts()
    {
        QCOMPARE(MergeRefiner::systemPrompt().size(), 770);
        QCOMPARE(MergeRefiner::systemPrompt().count(QLatin1Char('\n')), 7);
        QCOMPARE(MergeRefiner::examples().size(), 7);
        QCOMPARE(MergeRefiner::warmTouchPrompt().size(), 264);
        QVERIFY(MergeRefiner::warmTouchPrompt().endsWith(QLatin1Char(' ')));
    }

    // Refining doesn't wait for the model: the first call starts loading in the background and
    // hands the text back, and the second joins the load already under way.
    void passesThroughUntilLoadedAndLoadsOnce()
    {
        Fixture f;
        Gate gate;
        f.runtime.script.loadGate = &gate;
        QCOMPARE(f.refiner->refine(corrected), corrected);
        QCOMPARE(f.refiner->refine(corrected), corrected);
        // The load runs elsewhere, so the test polls until it stands at the gate. Exactly one
        // waiter shows that the second refine started no load of its own.
        QVERIFY(reach([&] { return gate.waiting() == 1; }));
        // Must come before load(), which waits for the pending load and would otherwise hang on
        // the closed gate.
        gate.open();
        f.refiner->load();
        QCOMPARE(f.runtime.loads(), 1);
        QCOMPARE(f.runtime.prefixBuilds(), 1);
        QCOMPARE(f.runtime.lastConfiguration()->repositoryId, QStringLiteral("mlx-community/gemma-4-e2b-it-4bit"));
        QVERIFY(f.log.contains(QStringLiteral("mirvane: loading merge model (first run pulls ~3.6 GB)…")));
        QVERIFY(f.refiner->hasLoadedOnce());
    }

    // Holding the first load at the gate makes the two requests overlap for certain. Sharing
    // covers the prefix as well as the model, hence both counters.
    void twoPrewarmsShareOnePipeline()
    {
        Fixture f;
        Gate gate;
        f.runtime.script.loadGate = &gate;
        f.refiner->prewarm();
        f.refiner->prewarm();
        QVERIFY(reach([&] { return gate.waiting() == 1; }));
        gate.open();
        f.refiner->load();
        QCOMPARE(f.runtime.loads(), 1);
        QCOMPARE(f.runtime.prefixBuilds(), 1);
    }

    // The prefix is computed once and reused: after a pass the cache has to return to its earlier
    // length, or the next turn would be read after the previous one. The unchanged offset and the
    // single build over three passes check this.
    void prefixIsBuiltOnceAndEveryPassTrimsBack()
    {
        Fixture f;
        f.runtime.script.answer = [](const QString&) { return QStringLiteral("Call me on Wednesday."); };
        f.refiner->load();
        const int offset = f.refiner->prefixOffset();
        QVERIFY(offset > 0);
        for (int pass = 0; pass < 3; ++pass)
            QCOMPARE(f.refiner->refine(corrected), QStringLiteral("Call me on Wednesday."));
        QCOMPARE(f.runtime.prefixBuilds(), 1);
        QCOMPARE(f.runtime.passes(), 3);
        QCOMPARE(f.refiner->prefixOffset(), offset);
        QVERIFY(!f.log.contains(QStringLiteral("crossed the attention window")));

        const QList<FakeLanguageModelRuntime::Call> calls = f.runtime.calls();
        const FakeLanguageModelRuntime::Call& prefix = calls.first();
        // One system message, seven examples of two messages each and the warm-up question make 1
        // + 14 + 1 = 16.
        QCOMPARE(prefix.messages.size(), 16);
        QCOMPARE(prefix.messages.first(), (ChatMessage {ChatMessage::Role::system, MergeRefiner::systemPrompt()}));
        QCOMPARE(prefix.messages.last(), (ChatMessage {ChatMessage::Role::user, MergeRefiner::warmUp().first}));
        QCOMPARE(prefix.parameters.maxTokens, 64);
        const FakeLanguageModelRuntime::Call& pass = calls.last();
        // The pass carries neither instructions nor examples, just the new turn, because the
        // cached prefix already stands for them.
        QVERIFY(!pass.instructions);
        QCOMPARE(pass.messages, (QList<ChatMessage> {{ChatMessage::Role::user, corrected}}));
        GenerationParameters expected;
        // For the 50 characters of this text the budget is 50 / 3 + 24 = 40 tokens. Comparing the
        // whole parameter object also checks that the other fields keep their defaults.
        expected.maxTokens = MergeRefiner::tokenBudget(int(corrected.size()));
        QCOMPARE(pass.parameters, expected);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logLine");
        // Two spaces on either side make 19 characters, 15 after trimming. The word "no" gets it
        // through the gate, so the rows using it really reach the model.
        const QString padded = QStringLiteral("  I have no idea.  ");
        QTest::newRow("repaired") << corrected << QStringLiteral("Call me on Wednesday.")
                                  << QStringLiteral("Call me on Wednesday.")
                                  << QStringLiteral("mirvane: 🔀 merge 50→21 chars in 0.00s");
        // The result is the trimmed text, not the input, and the logged lengths count the trimmed
        // text too: 15→15, not 19→15.
        QTest::newRow("same as the trimmed input")
            << padded << QStringLiteral("I have no idea.") << QStringLiteral("I have no idea.")
            << QStringLiteral("mirvane: 🔀 merge 15→15 chars in 0.00s (unchanged)");
        QTest::newRow("curly quotes and reasoning dropped")
            << corrected << QStringLiteral("<think>hm</think> \u201CCall me on Wednesday.\u201D")
            << QStringLiteral("Call me on Wednesday.") << QStringLiteral("mirvane: 🔀 merge 50→21 chars");
        // An answer that is blank after trimming is dropped, and the caller gets its own text back
        // with the outer spaces intact. The timing line is still logged because the pass did run.
        QTest::newRow("empty answer keeps the untrimmed input")
            << padded << QStringLiteral("  ") << padded << QStringLiteral("mirvane: ⏱ merge detail");
        // The model repeats the input and then adds the repaired sentence. Such an answer is
        // refused as a whole; the good half is not cut out.
        QTest::newRow("before/after answer is off-transcript")
            << corrected << corrected + QStringLiteral(" Call me on Wednesday.") << corrected
            << QStringLiteral("mirvane: ⚠️ merge went off-transcript — keeping deterministic text.");
    }
    void answers()
    {
        QFETCH(QString, input);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QFETCH(QString, logLine);
        Fixture f;
        f.runtime.script.answer = [answer](const QString&) { return answer; };
        f.refiner->load();
        QCOMPARE(f.refiner->refine(input), expected);
        QVERIFY2(f.log.contains(logLine), qPrintable(f.log.lines().join(QLatin1Char('\n'))));
        // When the input is kept, no merge may be reported. The row with the trimmed result is not
        // covered by this, since its expected text differs from the padded input.
        if (expected == input)
            QVERIFY(!f.log.contains(QStringLiteral("🔀")));
    }

    // The rates follow from the scripted figures: 12 tokens in 0.10 s are 120 tok/s and 4 in 0.20
    // s are 20.0. Overhead is what remains of the one-second call, 1.00 - 0.10 - 0.20 = 0.70. The
    // stop reason travels as an int and is cast back in the test; the row without figures ignores
    // it.
    void timingLine_data()
    {
        QTest::addColumn<bool>("withInfo");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("secondCall");
        QTest::addColumn<QString>("line");
        QTest::newRow("figures, first call")
            << true << int(StopReason::stop) << false
            << QStringLiteral("mirvane: ⏱ merge detail — prefill 12 tok 0.10s (120 tok/s) · decode 4 tok 0.20s "
                              "(20.0 tok/s) · overhead 0.70s · stop=eos · first call");
        QTest::newRow("budget exhausted after 40 s idle")
            << true << int(StopReason::length) << true
            << QStringLiteral("mirvane: ⏱ merge detail — prefill 12 tok 0.10s (120 tok/s) · decode 4 tok 0.20s "
                              "(20.0 tok/s) · overhead 0.70s · stop=length(RUNAWAY?) · idle 40s");
        QTest::newRow("no figures") << false << 0 << true
                                    << QStringLiteral("mirvane: ⏱ merge detail — no completion info (1.00s total) · "
                                                      "idle 40s");
    }
    void timingLine()
    {
        QFETCH(bool, withInfo);
        QFETCH(int, stop);
        QFETCH(bool, secondCall);
        QFETCH(QString, line);
        Fixture f;
        f.refiner->load();
        // Set after load(), so that the second of latency applies to the passes and not to the
        // warm-up. The warm-up doesn't count as an earlier call either: the next pass still logs
        // "first call".
        f.runtime.script.latencySeconds = 1.0;
        if (secondCall) {
            f.refiner->refine(corrected);
            // The first pass itself takes one second, yet the line must say 40 and not 41, so idle
            // time runs from the end of the previous call.
            f.clock.advance(40.0);
        }
        if (withInfo)
            f.runtime.script.info->stopReason = StopReason(stop);
        else
            f.runtime.script.info.reset();
        // Drops the lines of loading and of the first pass, so that the match below can come just
        // from the pass under test.
        f.log.clear();
        f.refiner->refine(corrected);
        QVERIFY2(f.log.lines().contains(line), qPrintable(f.log.lines().join(QLatin1Char('\n'))));
    }

    // After an error the cache can't be assumed to end at the prefix, so the prefix is built again
    // in the background. The model itself is kept, which is why loads() stays at 1.
    void failedPassKeepsInputAndRebuildsThePrefix()
    {
        Fixture f;
        f.refiner->load();
        f.runtime.script.streamError = QStringLiteral("GPU hang");
        QCOMPARE(f.refiner->refine(corrected), corrected);
        QVERIFY(f.log.contains(QStringLiteral("mirvane: ✗ merge failed (GPU hang) — keeping deterministic text.")));
        f.runtime.script.streamError.reset();
        QVERIFY(reach([&] { return f.runtime.prefixBuilds() == 2; }));
        // The counter alone doesn't show that the rebuild has finished; load() waits for it before
        // the offset is read.
        f.refiner->load();
        QCOMPARE(f.runtime.loads(), 1);
        QVERIFY(f.refiner->prefixOffset() > 0);
    }

    void crossedWindowUsesTheAnswerAndRebuilds()
    {
        Fixture f;
        f.runtime.script.answer = [](const QString&) { return QStringLiteral("Call me on Wednesday."); };
        f.refiner->load();
        const int offset = f.refiner->prefixOffset();
        // Leaves room for two tokens after the prefix, so the prefix fits but a turn and its
        // answer run past the window. The answer remains usable; what is lost is the ability to
        // trim the cache back.
        f.runtime.script.windowTokens = offset + 2;
        QCOMPARE(f.refiner->refine(corrected), QStringLiteral("Call me on Wednesday."));
        QVERIFY(f.log.contains(QStringLiteral(
            "mirvane: ⚠️ merge cache crossed the attention window (prefix %1 + turn) — rebuilding.")
                                   .arg(offset)));
        f.runtime.script.windowTokens.reset();
        QVERIFY(reach([&] { return f.runtime.prefixBuilds() == 2; }));
        f.refiner->load();
        // The rebuilt prefix comes from the same messages, so it has to end at the same offset as
        // before.
        QCOMPARE(f.refiner->prefixOffset(), offset);
    }

    // The warm-up question has a known answer, compared without regard to letter case. A different
    // answer is merely a warning: the last row still ends with a usable prefix.
    void warmUpAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("line");
        QTest::newRow("expected") << QStringLiteral("Ship it on Monday.")
                                  << QStringLiteral("mirvane: merge model ready (");
        QTest::newRow("other letter case") << QStringLiteral("ship it on monday.")
                                           << QStringLiteral("— active 2.00 GB · cache 0.25 GB · peak 3.00 GB");
        QTest::newRow("different") << QStringLiteral("Ship it on Tuesday.")
                                   << QStringLiteral(
                                          "mirvane: ⚠️ merge warm-up expected \"Ship it on Monday.\" but "
                                          "got \"Ship it on Tuesday.\".");
    }
    void warmUpAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(QString, line);
        Fixture f;
        f.runtime.script.warmUpAnswer = answer;
        f.refiner->load();
        QVERIFY2(f.log.contains(line), qPrintable(f.log.lines().join(QLatin1Char('\n'))));
        QVERIFY(f.refiner->prefixOffset() > 0);
    }

    // A cache without layers leaves nothing to continue from. The model counts as loaded, but the
    // offset stays 0 and refine returns its input without starting a pass, so hasModel() alone
    // doesn't mean that texts get repaired.
    void emptyPrefixCacheDisablesRefinement()
    {
        Fixture f;
        f.runtime.script.layers = 0;
        f.refiner->load();
        QVERIFY(f.log.contains(QStringLiteral("mirvane: ✗ merge prefix cache is empty — refinement disabled.")));
        QVERIFY(f.refiner->hasModel());
        QCOMPARE(f.refiner->prefixOffset(), 0);
        QCOMPARE(f.refiner->refine(corrected), corrected);
        QCOMPARE(f.runtime.passes(), 0);
    }

    // A failed load is not final. The next refine returns its text untouched and starts another
    // attempt in the background; loads() counts attempts, so the failed one is included in the 2.
    void failedLoadRetriesOnTheNextPass()
    {
        Fixture f;
        f.runtime.script.loadError = QStringLiteral("offline");
        f.refiner->load();
        QVERIFY(f.log.contains(
            QStringLiteral("mirvane: ✗ merge model unavailable (offline) — self-corrections stay as spoken.")));
        QVERIFY(!f.refiner->hasModel());
        QVERIFY(!f.refiner->hasLoadedOnce());
        f.runtime.script.loadError.reset();
        QCOMPARE(f.refiner->refine(corrected), corrected);
        QVERIFY(reach([&] { return f.runtime.loads() == 2; }));
        f.refiner->load();
        QVERIFY(f.refiner->hasModel());
    }

    // Built by hand because Fixture is tied to the scripted runtime. The empty function in the
    // last place is the pause, which this test doesn't use.
    void unavailableRuntimeLeavesEveryTextAlone()
    {
        QTemporaryDir dir;
        ManualClock clock;
        ManualMainQueue main;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        LanguageModelRuntimeUnavailable runtime;
        FakeLanguageModelRuntime::Downloader downloader;
        FakeLanguageModelRuntime::Tokenizers tokenizers;
        LogCapture log;
        MergeRefiner refiner({runtime, downloader, tokenizers, &defaults, enabled(), clock, main, {}});
        refiner.load();
        QVERIFY(log.contains(QStringLiteral("mirvane: ✗ merge model unavailable (no on-device language-model runtime "
                                            "is available on this system (model mlx-community/gemma-4-e2b-it-4bit)) "
                                            "— self-corrections stay as spoken.")));
        QCOMPARE(refiner.refine(corrected), corrected);
        QVERIFY(!refiner.hasModel());
    }

    void whatReachesTheModel_data()
    {
        QTest::addColumn<QString>("mergeAlways");
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("marker") << QString() << true << corrected << true;
        QTest::newRow("switched off after loading") << QString() << false << corrected << false;
        QTest::newRow("no marker, no restatement") << QString() << true << QStringLiteral("Hello there.") << false;
        QTest::newRow("gate off with 1") << QStringLiteral("1") << true << QStringLiteral("Hello there.") << true;
        // Only the exact text "1" bypasses the gate; "true" leaves it in force.
        QTest::newRow("gate stays with true")
            << QStringLiteral("true") << true << QStringLiteral("Hello there.") << false;
        // The gate is off here, so the blank text is stopped by a check of its own.
        QTest::newRow("blank text") << QStringLiteral("1") << true << QStringLiteral(" \n ") << false;
    }
    void whatReachesTheModel()
    {
        QFETCH(QString, mergeAlways);
        QFETCH(bool, switchedOn);
        QFETCH(QString, text);
        QFETCH(bool, reaches);
        // Starts from plain settings, not enabled(): a set merge value would outrank the stored
        // switch and the switched-off row could not work.
        MergeSettings settings;
        // An empty column means the switch is left unset, which differs from setting it to an
        // empty text.
        if (!mergeAlways.isEmpty())
            settings.mergeAlways = mergeAlways;
        Fixture f(settings);
        f.defaults.setBoolean(FormattingSettingsKeys::mergeEnabled, true);
        f.refiner->load();
        // The switch changes after the model is loaded, so the row with false shows that refine
        // reads the stored setting per pass and doesn't rely on its value at load time.
        f.defaults.setBoolean(FormattingSettingsKeys::mergeEnabled, switchedOn);
        f.runtime.script.answer = [](const QString&) { return QStringLiteral("Hello there."); };
        const QString result = f.refiner->refine(text);
        QCOMPARE(f.runtime.passes(), reaches ? 1 : 0);
        if (!reaches)
            QCOMPARE(result, text);
    }

    // The buffer cache belongs to the runtime, so a second refiner over the same runtime must not
    // cap or log it again. 256 MB are 256 * 1024 * 1024 = 268435456 bytes.
    void bufferCacheIsCappedOncePerRuntime()
    {
        MergeSettings settings = enabled();
        settings.cacheMegabytes = QStringLiteral("256");
        Fixture f(settings);
        f.refiner->load();
        MergeRefiner second(
            {f.runtime, f.runtime.downloader, f.runtime.tokenizers, &f.defaults, settings, f.clock, f.main, {}});
        second.load();
        const QString line = QStringLiteral("mirvane: MLX buffer cache capped at 256 MB (default was 512 MB).");
        QCOMPARE(f.log.lines().count(line), 1);
        QCOMPARE(f.runtime.cacheLimit(), qint64(268435456));
    }

    // Loading happens at 0 s and the pass at 50 s. At 110 s more than 90.7 s have gone by since
    // loading but just 60 since the pass, so the model stays. At 141 s the gap is 91 s and it
    // goes. The log shows whole seconds, cut from 90.7 to 90.
    void idleUnloadWaitsForTheLastCall()
    {
        MergeSettings settings = enabled();
        settings.idleUnloadSeconds = QStringLiteral("90.7");
        Fixture f(settings);
        f.refiner->load();
        f.elapse(50.0);
        f.refiner->refine(corrected);
        f.elapse(60.0);
        QVERIFY(f.refiner->hasModel());
        f.elapse(31.0);
        QVERIFY(!f.refiner->hasModel());
        // Stays true after the release. This separates a model that was unloaded from one that was
        // not loaded yet.
        QVERIFY(f.refiner->hasLoadedOnce());
        QCOMPARE(f.runtime.cacheClears(), 1);
        QVERIFY(f.log.contains(QStringLiteral(
            "mirvane: 💤 merge model released after 90s idle — active 0.00 GB · cache 0.00 GB · peak 3.00 GB")));
    }

    void noIdleTimerWhenSwitchedOff()
    {
        MergeSettings settings = enabled();
        settings.idleUnloadSeconds = QStringLiteral("0");
        Fixture f(settings);
        f.refiner->load();
        QCOMPARE(f.main.delayedCount(), 0);
    }

    void releaseRetriesWhileAPassRuns()
    {
        MergeSettings settings = enabled();
        // Without an idle timer, the delayed entries counted below are the retries of release and
        // nothing else.
        settings.idleUnloadSeconds = QStringLiteral("0");
        Fixture f(settings);
        f.refiner->load();
        Gate gate;
        f.runtime.script.streamGate = &gate;
        // Declared after the fixture and the gate, which the running pass uses by reference, so it
        // is destroyed before them.
        TaskScope tasks;
        Task<QString> pass = Task<QString>::start(tasks, [&] { return f.refiner->refine(corrected); });
        QVERIFY(reach([&] { return gate.waiting() == 1; }));
        f.refiner->release();
        // release() leaves its work to the main queue. This first attempt finds the pass running
        // and, instead of blocking, schedules another try one second later.
        f.main.runPending();
        QCOMPARE(f.main.delayedCount(), 1);
        f.main.advance(1.0);
        QCOMPARE(f.main.delayedCount(), 1);
        QVERIFY(f.refiner->hasModel());
        gate.open();
        // Without this wait the next retry could still meet the unfinished pass and merely
        // schedule one more.
        pass.wait();
        f.main.advance(1.0);
        QVERIFY(!f.refiner->hasModel());
        QVERIFY(f.log.contains(QStringLiteral("mirvane: 💤 merge model released — feature switched off (active "
                                              "0.00 GB · cache 0.00 GB · peak 3.00 GB)")));
    }

    // The retries are bounded: with a pass that doesn't end, the fifteenth one schedules no
    // successor. The model then stays loaded, even after the pass finishes, because nothing is
    // left in the queue to release it.
    void releaseGivesUpAfterFifteenRetries()
    {
        MergeSettings settings = enabled();
        settings.idleUnloadSeconds = QStringLiteral("0");
        Fixture f(settings);
        f.refiner->load();
        Gate gate;
        f.runtime.script.streamGate = &gate;
        TaskScope tasks;
        Task<QString> pass = Task<QString>::start(tasks, [&] { return f.refiner->refine(corrected); });
        QVERIFY(reach([&] { return gate.waiting() == 1; }));
        f.refiner->release();
        f.main.runPending();
        QCOMPARE(f.main.delayedCount(), 1);
        int retries = 0;
        // One entry is pending per round, so each step of one second runs one retry and the loop
        // ends when none is rescheduled. The first attempt ran in runPending() and is not counted.
        while (f.main.delayedCount() > 0) {
            f.main.advance(1.0);
            ++retries;
        }
        QCOMPARE(retries, 15);
        gate.open();
        pass.wait();
        QVERIFY(f.refiner->hasModel());
    }

    // The fixture's pauses move the clock, so wait() returns once the loop has used up its 150 s
    // of manual time. With calls that take no time, two pauses of 1.5 s lie between touches, hence
    // "idle 3s".
    void touchScheduleOverOneRecording()
    {
        Fixture f;
        f.refiner->load();
        Task<void> warm = f.refiner->warmGPU(MergeRefiner::WarmMode::touch);
        QVERIFY(warm.isValid());
        warm.wait();
        // One call every 3 s from 0 to 147 s, none after 150 s.
        QCOMPARE(f.runtime.warmCalls(), 50);
        QVERIFY(f.log.contains(QStringLiteral("mirvane: 🔥 merge warm touch #1 in 0.00s (first call)")));
        QVERIFY(f.log.contains(QStringLiteral("mirvane: 🔥 merge warm touch #2 in 0.00s (idle 3s)")));
        QVERIFY(!f.log.contains(QStringLiteral("sprint")));
    }

    void touchWaitsThreeSecondsAfterTheLastCall()
    {
        Fixture f;
        f.refiner->load();
        f.refiner->refine(corrected);
        // Read after the pass, whose end is the start of the spacing. A normal pass counts as a
        // call here, so the first touch is held back: 1.0 + 1.5 + 1.5 = 4.0 s.
        const double lastCall = f.clock.uptime();
        f.clock.advance(1.0);
        f.refiner->warmGPU(MergeRefiner::WarmMode::touch).wait();
        // Pauses are 1.5 s long: 2.5 s after the call is still too soon, 4 s is not.
        QCOMPARE(f.runtime.warmCallTimes().first(), lastCall + 4.0);
        QVERIFY(f.log.contains(QStringLiteral("mirvane: 🔥 merge warm touch #1 in 0.00s (idle 4s)")));
    }

    // Calls follow each other without a pause and start at 0, 0.5 and so on up to 6.0 s. The one
    // starting exactly at the limit still runs, which makes 13 calls and 13 * 0.5 = 6.50 s.
    void sprintRunsBackToBackForSixSeconds()
    {
        Fixture f;
        f.refiner->load();
        f.runtime.script.latencySeconds = 0.5;
        f.refiner->warmGPU(MergeRefiner::WarmMode::sprint).wait();
        QCOMPARE(f.runtime.warmCalls(), 13);
        QVERIFY(f.log.contains(QStringLiteral("mirvane: 🔥 merge sprint — pinning GPU clocks until the merge")));
        QVERIFY(f.log.contains(QStringLiteral("mirvane: 🔥 merge sprint 13 ops in 6.50s")));
    }

    void secondRampMovesTheSprintsEnd()
    {
        Fixture f;
        f.refiner->load();
        f.runtime.script.latencySeconds = 0.5;
        double firstDeadline = 0.0;
        double secondDeadline = 0.0;
        // Runs inside the keep-warm task, so both ramps arrive while the loop is busy with a call.
        // The first turns touching into a sprint; the second comes within the last two seconds and
        // must push the end to six seconds after itself.
        f.runtime.script.onWarmCall = [&](int call) {
            if (call == 2) {
                f.refiner->warmGPU(MergeRefiner::WarmMode::sprint);
                firstDeadline = f.clock.uptime() + 6.0;
            } else if (secondDeadline == 0.0 && firstDeadline > 0.0 && f.clock.uptime() >= firstDeadline - 2.0) {
                f.refiner->warmGPU(MergeRefiner::WarmMode::sprint);
                secondDeadline = f.clock.uptime() + 6.0;
            }
        };
        f.refiner->warmGPU(MergeRefiner::WarmMode::touch).wait();
        const double last = f.runtime.warmCallTimes().last();
        QVERIFY(last > firstDeadline);
        QVERIFY(last <= secondDeadline);
        // One announcement shows that the second ramp prolonged the running sprint and didn't
        // start another. The calls of a sprint aren't logged as touches, so touch #3 must be
        // missing as well.
        QCOMPARE(
            f.log.lines().count(QStringLiteral("mirvane: 🔥 merge sprint — pinning GPU clocks until the merge")), 1);
        QVERIFY(f.log.contains(QStringLiteral("mirvane: 🔥 merge warm touch #2")));
        QVERIFY(!f.log.contains(QStringLiteral("mirvane: 🔥 merge warm touch #3")));
    }

    void passCancelsTheKeepWarmTask()
    {
        // Pauses last until the task is cancelled.
        Fixture f(enabled(), [](double) { return CurrentTask::sleep(Clock::system(), 3600.0); });
        f.runtime.script.answer = [](const QString&) { return QStringLiteral("Call me on Wednesday."); };
        f.refiner->load();
        Task<void> warm = f.refiner->warmGPU(MergeRefiner::WarmMode::touch);
        QVERIFY(reach([&] { return f.runtime.warmCalls() == 1; }));
        // While a keep-warm task is running, a second request starts nothing and returns an
        // invalid task.
        QVERIFY(!f.refiner->warmGPU(MergeRefiner::WarmMode::touch).isValid());
        QCOMPARE(f.refiner->refine(corrected), QStringLiteral("Call me on Wednesday."));
        // Checked without waiting: refine has to cancel the task and see it end before it returns,
        // so that the two don't use the model at once.
        QVERIFY(warm.isFinished());
        QVERIFY(f.refiner->warmGPU(MergeRefiner::WarmMode::touch).isValid());
    }

    // The first error ends the loop. With retries, the counter would go past 1 before wait()
    // returned.
    void failedTouchStopsKeepWarm()
    {
        Fixture f;
        f.refiner->load();
        f.runtime.script.warmError = QStringLiteral("busy");
        f.refiner->warmGPU(MergeRefiner::WarmMode::touch).wait();
        QCOMPARE(f.runtime.warmCalls(), 1);
        QVERIFY(f.log.contains(QStringLiteral("mirvane: ✗ merge warm touch failed (busy) — stopping keep-warm.")));
    }

    // Covers two separate reasons for doing nothing: the repair is switched off, or it is on but
    // no model was loaded before. In the second case warmGPU doesn't trigger the first load, so
    // recording alone can't start a large download this way.
    void keepWarmNeedsTheRepairAndAModel()
    {
        MergeSettings off;
        off.merge = QStringLiteral("0");
        Fixture disabled(off);
        disabled.refiner->warmOnRecord();
        disabled.refiner->rampForMerge();
        disabled.refiner->prewarm();
        QCOMPARE(disabled.runtime.loads(), 0);

        Fixture neverLoaded;
        QVERIFY(!neverLoaded.refiner->warmGPU(MergeRefiner::WarmMode::touch).isValid());
        QCOMPARE(neverLoaded.runtime.loads(), 0);
    }

    // Unlike a refiner that was not loaded before, one that lost its model to the idle timer gets
    // it back. The request that notices this just starts the reload and returns an invalid task;
    // no warm call is made until a later request finds the model.
    void keepWarmAfterIdleUnloadReloadsFirst()
    {
        MergeSettings settings = enabled();
        settings.idleUnloadSeconds = QStringLiteral("10");
        Fixture f(settings);
        f.refiner->load();
        f.elapse(10.0);
        QVERIFY(!f.refiner->hasModel());
        QVERIFY(!f.refiner->warmGPU(MergeRefiner::WarmMode::touch).isValid());
        QVERIFY(reach([&] { return f.runtime.loads() == 2; }));
        f.refiner->load();
        QVERIFY(f.refiner->hasModel());
        QCOMPARE(f.runtime.warmCalls(), 0);
        QVERIFY(f.refiner->warmGPU(MergeRefiner::WarmMode::touch).isValid());
    }
};

// Creates a QCoreApplication but no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(TestMergeRefiner)
#include "TestMergeRefiner.moc"
