/*
 * Runs a self-test in stages, each of which can end it early. The gate is compared with a fixed
 * sentence table first, because that needs no model, and a mismatch stops the run before any
 * loading. A background task then loads the refiner, sends the table through it twice and, for a
 * short idle time, tries unload, reload and release. That task shares one result struct with the
 * main thread, which keeps its event loop turning until an atomic flag is set and then turns the
 * results into an exit code.
 */
#include "Eval/MergeSelfTest.h"

#include "Engine/Formatting/HubBridge.h"
#include "Engine/Formatting/MergeGate.h"
#include "Engine/Formatting/TransformersLoader.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/LanguageModel/LanguageModelRuntime.h"
#include "Platform/LanguageModel/LanguageModelRuntimeUnavailable.h"
#include "Platform/LanguageModel/TokenizerLibraryUnavailable.h"
#include "Platform/ModelHub/ModelHubClient.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <optional>

namespace MergeSelfTest {

namespace {

// Binary gigabyte, 1073741824 bytes, and a double so that dividing a byte count by it keeps the
// fraction.
constexpr double kGigabyte = 1024.0 * 1024.0 * 1024.0;

// Filled by the model task; the main thread reads it after seeing `finished`.
struct ResultBox
{
    // Counted in pass 1 only, so a full score equals the table size, not twice that.
    int exact = 0;
    int altered = 0;
    // The flags that start true are cleared or reassigned only by a check that runs. A skipped
    // idle-unload section therefore can't fail the verdict.
    bool stable = true;
    // Stored with release order as the task's last write and loaded with acquire order, which is
    // what makes the plain fields around it visible to the main thread.
    std::atomic<bool> finished = false;
    bool unloaded = true;
    bool reloaded = true;
    bool released = true;
    bool modelMissing = false;
};

QString gigabytes(qint64 bytes)
{
    return QString::asprintf("%.2f", bytes / kGigabyte);
}

// Prints one case and hands the text back through `result`. Scoring stays with the caller, because
// pass 1 counts matches while pass 2 looks for drift.
void runCase(QTextStream& out, MergeRefiner& refiner, const Clock& clock, const Case& test, QString* result)
{
    const double startedAt = clock.uptime();
    *result = refiner.refine(test.input);
    const double seconds = clock.uptime() - startedAt;
    const bool correct = *result == test.expected;
    // The [skip] mark comes from the table's expectation, not from what the gate did in this call.
    out << QString::asprintf("  %s %.2fs %s %s", correct ? "✓" : "✗", seconds, test.reachesModel ? "     " : "[skip]",
        result->toUtf8().constData())
        << '\n';
    if (!correct)
        out << QStringLiteral("       want  ") << test.expected << '\n';
    // Flushed per case so that progress shows while the slow model calls go on.
    out.flush();
}

// Body of the background task. Both ways out must store `finished` last, or the main thread would
// turn its loop forever.
void modelTask(QTextStream& out, const Environment& environment, MergeRefiner& refiner, ResultBox& box)
{
    const Clock& clock = environment.merge.clock;
    LanguageModelRuntime& runtime = environment.merge.runtime;
    out << QStringLiteral("▸ loading merge model…") << '\n';
    out.flush();
    const double loadStarted = clock.uptime();
    if (refiner.isEnabled())
        refiner.load();
    out << QString::asprintf("  ready in %.1fs\n", clock.uptime() - loadStarted) << '\n';

    // A model without a positive prefix offset counts as missing too, since the stability check is
    // about that cached prompt.
    if (!refiner.hasModel() || refiner.prefixOffset() <= 0) {
        box.modelMissing = true;
        out << QStringLiteral("✗ merge model not loaded — could not check: the %1 merge cases (2 passes), the "
                              "cached prompt's stability, idle unload, reload and release.")
                   .arg(cases().size())
            << '\n';
        out << QStringLiteral("▸ not run · see the merge model line in the log for the reason") << '\n';
        out.flush();
        refiner.release();
        // Comes after `modelMissing` is set, so the main thread sees the reason once it sees the
        // flag.
        box.finished.store(true, std::memory_order_release);
        return;
    }

    // Holds one answer per case in table order, so pass 2 can look up its counterpart by index.
    QStringList firstPass;
    out << QStringLiteral("── pass 1") << '\n';
    for (const Case& test : cases()) {
        QString result;
        runCase(out, refiner, clock, test, &result);
        firstPass << result;
        box.exact += result == test.expected ? 1 : 0;
        // Compared with the input, not the expected text. When every case is exact this ends at
        // 10, as 8 of the 18 sentences should come back unchanged.
        box.altered += result != test.input ? 1 : 0;
    }
    out << '\n';
    out << QStringLiteral("── pass 2") << '\n';
    for (std::size_t index = 0; index < cases().size(); ++index) {
        QString result;
        runCase(out, refiner, clock, cases()[index], &result);
        // Drift is measured against pass 1, not the expected text: a case that is wrong in the
        // same way twice costs its exact point but still counts as stable.
        if (result != firstPass.at(qsizetype(index))) {
            box.stable = false;
            out << QStringLiteral("       ⚠️ DRIFT from pass 1: ") << firstPass.at(qsizetype(index)) << '\n';
        }
    }
    out << '\n';

    const double idle = refiner.idleUnloadSeconds();
    // Zero, negative and over 60 s skip the whole section, release check included, as the task
    // really sleeps through the idle time.
    if (idle > 0.0 && idle <= 60.0) {
        const qint64 before = runtime.memory().active;
        out << QString::asprintf("\n▸ idle-unload check — waiting %.0fs (active %.2f GB)…", idle, before / kGigabyte)
            << '\n';
        out.flush();
        // The extra 5 s leave room for the unload to happen after the idle time is up; an idle
        // time of 30 s waits 35 s.
        environment.sleep(idle + 5.0);
        const qint64 after = runtime.memory().active;
        QString model = QStringLiteral("released");
        QString verdict;
        // Both conditions must hold: the refiner no longer has a model, and active memory fell. A
        // model still held fails whatever the memory figures say.
        if (refiner.hasModel()) {
            box.unloaded = false;
            model = QStringLiteral("STILL LOADED");
            verdict = QStringLiteral("✗ MEMORY NOT RETURNED");
        } else {
            // Less than half must remain. From 2.00 GB, 0.90 GB passes and 1.00 GB does not.
            box.unloaded = after < before / 2;
            verdict = box.unloaded ? QStringLiteral("✓") : QStringLiteral("✗ MEMORY NOT RETURNED");
        }
        out << QStringLiteral("  active %1 GB → %2 GB · model %3 · %4")
                   .arg(gigabytes(before), gigabytes(after), model, verdict)
            << '\n';

        const double reloadStarted = clock.uptime();
        if (refiner.isEnabled())
            refiner.load();
        const double reloadSeconds = clock.uptime() - reloadStarted;
        // Uses the first table row, which must stay one that reaches the model, or this would say
        // nothing about the reloaded one.
        const bool works = refiner.refine(cases().front().input) == cases().front().expected;
        box.reloaded = refiner.hasModel() && works;
        out << QString::asprintf("  reload %.1fs · active %.2f GB · merge after reload %s", reloadSeconds,
            runtime.memory().active / kGigabyte, works ? "✓" : "✗ BROKEN")
            << '\n';

        // A fresh baseline taken after the reload, because the earlier figures belong to the model
        // that was unloaded.
        const qint64 beforeRelease = runtime.memory().active;
        refiner.release();
        box.released = false;
        // Polls instead of checking once, since the memory may drop some time after release()
        // returns. It sleeps 40 times 0.1 s, about 4 s, before giving up.
        for (int poll = 0; poll < 40 && !box.released; ++poll) {
            environment.sleep(0.1);
            box.released = !refiner.hasModel() && runtime.memory().active < beforeRelease / 2;
        }
        out << QStringLiteral("  release() on toggle-off · active %1 GB → %2 GB · %3")
                   .arg(gigabytes(beforeRelease), gigabytes(runtime.memory().active),
                       box.released ? QStringLiteral("✓") : QStringLiteral("✗ MEMORY NOT RETURNED"))
            << '\n';
    }

    out << QStringLiteral("▸ %1/%2 exact · %3 altered · cache %4")
               .arg(box.exact)
               .arg(cases().size())
               .arg(box.altered)
               .arg(box.stable ? QStringLiteral("stable") : QStringLiteral("DRIFTED"))
        << '\n';
    out.flush();
    box.finished.store(true, std::memory_order_release);
}

} // namespace

// Built once on first use, which C++ makes thread-safe for a local static, so the main thread and
// the task can share the returned reference.
const std::vector<Case>& cases()
{
    static const std::vector<Case> table = [] {
        // For sentences that must come back untouched, whether the gate skips them or the model
        // leaves them alone.
        auto same = [](const QString& text, bool reaches) { return Case {text, text, reaches}; };
        // The flag in each row must agree with MergeGate::passes, or the run ends before the model
        // is loaded. Here 13 rows are to reach the model and 5 are not; three of the 13 must still
        // come back unchanged.
        return std::vector<Case> {
            {QStringLiteral("Let's meet on Monday. No no, let's meet on Sunday."),
                QStringLiteral("Let's meet on Sunday."), true},
            {QStringLiteral("Meet me at 8 pm, no no at 9 instead."), QStringLiteral("Meet me at 9 pm."), true},
            {QStringLiteral("Send it to Bodren, actually send it to Selka."), QStringLiteral("Send it to Selka."),
                true},
            {QStringLiteral("I need the report by Friday, I mean by Thursday, and make it two pages."),
                QStringLiteral("I need the report by Thursday, and make it two pages."), true},
            {QStringLiteral("The deadline is next week, wait no it's this week, and the budget is 5000, sorry 6000."),
                QStringLiteral("The deadline is this week, and the budget is 6000."), true},
            {QStringLiteral("We will meet on Monday at 9 pm. Instead make it ten pm"),
                QStringLiteral("We will meet on Monday at ten pm."), true},
            {QStringLiteral("Let's see how fast it is working right now. And I will meet you on Monday. Or instead "
                            "let's meet on Tuesday."),
                QStringLiteral("Let's see how fast it is working right now. And I will meet you on Tuesday."), true},
            {QStringLiteral("Let's plan the sync for Monday. Let's plan the sync for Tuesday."),
                QStringLiteral("Let's plan the sync for Tuesday."), true},
            {QStringLiteral("Call me at 8 pm. Call me at 9 pm."), QStringLiteral("Call me at 9 pm."), true},
            same(QStringLiteral("I told him no, we can't ship on Friday."), true),
            same(QStringLiteral("Let's see how fast this can work. Also, no, you cannot come to my office."), true),
            same(QStringLiteral("Wait for my signal before you push the release."), true),
            {QStringLiteral("What is the capital of France, sorry I mean of Germany, and can you also tell me the "
                            "population."),
                QStringLiteral("What is the capital of Germany, and can you also tell me the population?"), true},
            same(QStringLiteral("We should ship the update on Friday and tell the team on Monday."), false),
            same(QStringLiteral("What is the capital of France and can you also tell me the population."), false),
            same(QStringLiteral("And this fix is being tested on staging. We have escalated this to Tovald so that we "
                                "can get this fixed on priority."),
                false),
            same(QStringLiteral("We meet on Monday. We also meet on Thursday."), false),
            same(QStringLiteral("The offsite is on Thursday. The all-hands is on Friday."), false),
        };
    }();
    return table;
}

int run(QTextStream& out, const Environment& environment)
{
    // Used only to read the settings. The refiner that does the work is created further down,
    // after the gate has passed.
    const MergeRefiner probe(environment.merge);
    if (!probe.isEnabled()) {
        out << QStringLiteral("MergeRefiner is disabled — it is OFF by default now. Re-run with MIRVANE_MERGE=1, or "
                              "turn on \"AI formatting\" in Settings (mirvane.merge.enabled).")
            << '\n';
        out.flush();
        return 1;
    }

    if (probe.gateDisabled()) {
        out << QStringLiteral("⚠️ MIRVANE_MERGE_ALWAYS=1 — gate is off, every case reaches the model.") << '\n';
        out << QStringLiteral("   Unset it to check the gate.\n") << '\n';
    } else {
        int mismatches = 0;
        int reaching = 0;
        for (const Case& test : cases()) {
            // Counts what the table expects, so the line reads 13/18 even when the gate disagrees;
            // disagreements are reported separately as mismatches.
            reaching += test.reachesModel ? 1 : 0;
            const bool gate = MergeGate::passes(test.input);
            if (gate != test.reachesModel) {
                ++mismatches;
                out << QStringLiteral("✗ gate: expected %1, got %2 — %3")
                           .arg(test.reachesModel ? QStringLiteral("model") : QStringLiteral("skip"),
                               gate ? QStringLiteral("model") : QStringLiteral("skip"), test.input)
                    << '\n';
            }
        }
        out << QStringLiteral("▸ gate: %1/%2 reach the model").arg(reaching).arg(cases().size());
        if (mismatches > 0)
            out << QStringLiteral(" · %1 MISMATCH").arg(mismatches);
        out << '\n';
        out.flush();
        if (mismatches > 0)
            return 1;
    }

    // The refiner lives on the main thread, where its posted unloads run and check that it exists.
    MergeRefiner refiner(environment.merge);
    // Declared before the scope and the task, which capture it and the refiner by reference, so
    // both outlive them.
    ResultBox box;
    TaskScope tasks;
    Task<void> task = Task<void>::start(tasks, [&] { modelTask(out, environment, refiner, box); });
    // Turns the loop rather than blocking, because unloads posted to the main thread could not run
    // otherwise and the idle check would fail.
    environment.turnMainLoopUntil([&] { return box.finished.load(std::memory_order_acquire); });
    // The flag is set inside the task body, so the task may still be returning. Waiting here keeps
    // the captured locals alive until it is done.
    task.wait();
    if (box.modelMissing)
        return 1;
    // The altered count is only printed. A single inexact case, such as 17 of 18, fails the run.
    const bool passed = box.exact == int(cases().size()) && box.stable && box.unloaded && box.reloaded && box.released;
    return passed ? 0 : 1;
}

int run()
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as the
    // application object does.
    static int argc = 1;
    static char name[] = "mirvane";
    static char* argv[] = {name, nullptr};
    // Created only when none exists, as Qt allows a single instance. Declared first, so it is
    // destroyed after everything below.
    std::optional<QCoreApplication> application;
    if (!QCoreApplication::instance())
        application.emplace(argc, argv);

    QtMainQueue mainQueue;
    UserDefaults defaults(UserDefaults::standardPath());
    LanguageModelRuntimeUnavailable runtime;
    CurlHttpClient http;
    ModelHubClient hub(http);
    HubBridge downloader(hub);
    TokenizerLibraryUnavailable library;
    TransformersLoader tokenizers(library);
    // Holds references and pointers to the locals above, so it must not outlive this function.
    const Environment environment {
        MergeRefiner::Dependencies {runtime, downloader, tokenizers, &defaults, MergeSettings::fromEnvironment(),
            Clock::system(), mainQueue, {}},
        [](const std::function<bool()>& done) {
            // `done` is tested between slices. The 50 ms timer ends each slice, so a flag set by
            // the task is noticed even when no other event arrives.
            while (!done()) {
                QEventLoop slice;
                QTimer::singleShot(50, &slice, &QEventLoop::quit);
                slice.exec();
            }
        },
        [](double seconds) { return CurrentTask::sleep(Clock::system(), seconds); },
    };
    QTextStream out(stdout);
    return run(out, environment);
}

} // namespace MergeSelfTest
