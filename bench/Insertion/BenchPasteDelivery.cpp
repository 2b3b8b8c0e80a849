// Pastes into a Qt line edit in another program, round after round, and prints how long
// insert() took from the call to its paste key and to its verdict (p50/p90), beside the 30 ms +
// 150 ms that the paste waits by design: once with the target answering accessibility at
// its normal pace, once with it answering slowly (its event loop stalled in slices), where the
// key must still go out within the inspection budget.
//   BenchPasteDelivery [rounds] [stall-ms]

#include "Engine/Insertion/ClipboardPasteInserter.h"
#include "Engine/Insertion/CorrectionProbe.h"
#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/FocusLedgers.h"
#include "Engine/Insertion/InjectedPasteKeySender.h"
#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Platform/Accessibility/AccessibilityAtspi.h"
#include "Platform/Accessibility/FocusAccessibilityAtspi.h"
#include "Platform/Events/KeyInjectorX11.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DesktopProcess.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Pasteboard/PasteboardQt.h"
#include "Platform/Windows/WorkspaceX11.h"
#include "SpinUntil.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Keeps the event loop running for the whole time, where a sleep would hold up work that waits on
// it, such as the clipboard's restore.
void spin(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One command line out, one answer line back. Even answers nobody needs are read here, or the next
// call would take them for its own. Empty when no line comes within 10 s.
QString ask(QProcess& target, const QString& command)
{
    target.write((command + QLatin1Char('\n')).toUtf8());
    if (!spinUntil([&] { return target.canReadLine(); }, 10000))
        return {};
    return QString::fromUtf8(target.readLine()).trimmed();
}

// Notes when the paste key went out.
class TimedKeySender final : public PasteKeySender
{
public:
    explicit TimedKeySender(PasteKeySender& keys)
        : m_keys(keys)
    {
    }
    bool post(PasteChord chord) override
    {
        // Stamped before forwarding, so the time the injection itself takes isn't counted.
        sentAt = double(clock.nsecsElapsed()) / 1e6;
        return m_keys.post(chord);
    }

    // Restarted by each round just before insert(), which makes sentAt milliseconds since that
    // call.
    QElapsedTimer clock;
    double sentAt = 0;

private:
    PasteKeySender& m_keys;
};

// Rounds to the nearest rank: of ten values p50 takes index 5 (4.5 + 0.5), p90 index 8 (8.1 + 0.5,
// cut down) and 1.0 the last, which is how the maximum is printed. Needs at least one value, which
// the lower limit on rounds ensures.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    DesktopProcess::prepare();
    // Checked before QGuiApplication is built, because Qt aborts the process itself when it can't
    // reach a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "BenchPasteDelivery needs a desktop session (DISPLAY, accessibility bus)\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int stallMs = argc > 2 ? std::max(1, atoi(argv[2])) : 120;

    QtMainQueue mainQueue;
    TaskScope tasks;
    AccessibilityAtspi atspi;
    FocusAccessibilityAtspi accessibility(atspi.worker());
    WorkspaceX11 workspace;
    PasteboardQt pasteboard;
    PasteboardQt primarySelection(PasteboardQt::Selection::primary);
    KeyInjectorX11 injector;
    InjectedPasteKeySender injected(injector);
    TimedKeySender keys(injected);
    FocusLedgers ledgers;
    FocusInspector focus(accessibility, workspace, mainQueue, Clock::system(), ledgers);
    PasteDeliveryVerifier verifier(accessibility, Clock::system());
    CorrectionProbe probe(accessibility, Clock::system(), tasks, false);
    TerminalPastes terminals;
    ClipboardPasteInserter inserter(
        focus, verifier, probe, pasteboard, primarySelection, keys, mainQueue, tasks, Clock::system(), terminals);
    if (!atspi.isAvailable() || !workspace.isAvailable() || !injector.isAvailable()) {
        std::fprintf(stderr, "BenchPasteDelivery: accessibility, the X workspace or XTest is unavailable\n");
        return 1;
    }

    QProcess target;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Makes Qt expose the target's accessibility tree even when no assistive program has asked for
    // it; the focus inspector and the verifier work through accessibility.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    target.setProcessEnvironment(environment);
    target.start(QStringLiteral(MIRVANE_PASTE_TARGET_APP), {});
    if (!target.waitForStarted() || !spinUntil([&] { return target.canReadLine(); }, 10000)) {
        std::fprintf(stderr, "BenchPasteDelivery: the paste target did not start\n");
        return 1;
    }
    // Drops the line the target prints at its start, which would otherwise pass for the answer to
    // the first command.
    target.readLine();
    const qint64 pid = target.processId();
    // The paste key goes to the window with the focus, so the target has to be in front before the
    // first round.
    spinUntil([&] { return workspace.frontmostApplication().value_or(ApplicationInfo {}).pid == pid; }, 10000);

    const auto run = [&](const char* label, int stall) {
        ask(target, QStringLiteral("slow %1").arg(stall));
        std::vector<double> chords;
        std::vector<double> verdicts;
        int delivered = 0;
        for (int round = 0; round < rounds; ++round) {
            // The stall is lifted while the field is set up and put back last, before the clock
            // starts.
            ask(target, QStringLiteral("slow 0"));
            // Position 6 lies right after "Hello ", so inserting "there " there gives the "Hello
            // there world" compared below.
            ask(target, QStringLiteral("field Hello world|6"));
            ask(target, QStringLiteral("slow %1").arg(stall));
            keys.clock.start();
            Task<InsertionOutcome> task
                = Task<InsertionOutcome>::start(tasks, [&] { return inserter.insert(QStringLiteral("there ")); });
            // Spins rather than blocking in wait(): an X11 clipboard owner serves requests for its
            // text from its event loop, and the main queue needs that loop too.
            spinUntil([&] { return task.isFinished(); }, 30000);
            verdicts.push_back(double(keys.clock.nsecsElapsed()) / 1e6);
            chords.push_back(keys.sentAt);
            const InsertionOutcome outcome = task.wait();
            ask(target, QStringLiteral("slow 0"));
            // Counts a round only when both sides agree: the inserter reports a paste and the
            // field holds the text. After another outcome the field isn't asked.
            if (outcome == InsertionOutcome::pasted
                && ask(target, QStringLiteral("text")) == QLatin1String("Hello there world"))
                ++delivered;
            // Let the restore run before the next round.
            spin(1800);
        }
        std::printf("%s, %d rounds (%d delivered and reported so):\n", label, rounds, delivered);
        // The constants are in seconds, hence the factor of 1000. Rounds that weren't delivered
        // are in the percentiles too.
        std::printf("  insert → key     p50 %.1f ms, p90 %.1f ms, max %.1f ms (budget %.0f ms + key wait %.0f ms)\n",
            percentile(chords, 0.5), percentile(chords, 0.9), percentile(chords, 1.0),
            FocusInspector::inspectionBudget * 1000.0, ClipboardPasteInserter::keyDelay * 1000.0);
        std::printf("  insert → verdict p50 %.1f ms, p90 %.1f ms, max %.1f ms (fixed waits %.0f ms)\n",
            percentile(verdicts, 0.5), percentile(verdicts, 0.9), percentile(verdicts, 1.0),
            (ClipboardPasteInserter::keyDelay + ClipboardPasteInserter::verdictDelay) * 1000.0);
    };
    run("target answering at its pace", 0);
    char slowLabel[64];
    std::snprintf(slowLabel, sizeof slowLabel, "target stalled %d ms in every slice", stallMs);
    run(slowLabel, stallMs);
    // Ends the target's input, so it can see that no more commands follow; if it still runs after
    // 5 s, QProcess's destructor kills it.
    target.closeWriteChannel();
    target.waitForFinished(5000);
    return 0;
}
