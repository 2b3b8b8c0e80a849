// Pastes into a Qt line edit in another program, round after round, and prints how long
// insert() took from the call to its verdict, beside the 30 ms + 150 ms that the paste waits
// by design. The rest is focus inspection, the field snapshot, the clipboard write, the key
// events and the verdict's reads.

#include "Engine/Insertion/ClipboardPasteInserter.h"
#include "Engine/Insertion/CorrectionProbe.h"
#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/FocusLedgers.h"
#include "Engine/Insertion/InjectedPasteKeySender.h"
#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Platform/Accessibility/AccessibilityAtspi.h"
#include "Platform/Accessibility/FocusAccessibilityAtspi.h"
#include "Platform/Events/KeyInjectorX11.h"
#include "Platform/Events/XlibThreads.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Pasteboard/PasteboardQt.h"
#include "Platform/Windows/WorkspaceX11.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void spin(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool spinUntil(const std::function<bool()>& done, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QString ask(QProcess& target, const QString& command)
{
    target.write((command + QLatin1Char('\n')).toUtf8());
    if (!spinUntil([&] { return target.canReadLine(); }, 10000))
        return {};
    return QString::fromUtf8(target.readLine()).trimmed();
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    XlibThreads::initialize();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "BenchPasteDelivery needs a desktop session (DISPLAY, accessibility bus)\n");
        return 1;
    }
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    QtMainQueue mainQueue;
    TaskScope tasks;
    AccessibilityAtspi atspi;
    FocusAccessibilityAtspi accessibility(atspi.worker());
    WorkspaceX11 workspace;
    PasteboardQt pasteboard;
    KeyInjectorX11 injector;
    InjectedPasteKeySender keys(injector);
    FocusLedgers ledgers;
    FocusInspector focus(accessibility, workspace, mainQueue, Clock::system(), ledgers);
    PasteDeliveryVerifier verifier(accessibility, Clock::system());
    CorrectionProbe probe(accessibility, Clock::system(), tasks, false);
    ClipboardPasteInserter inserter(focus, verifier, probe, pasteboard, keys, mainQueue, tasks, Clock::system());
    if (!atspi.isAvailable() || !workspace.isAvailable() || !injector.isAvailable()) {
        std::fprintf(stderr, "BenchPasteDelivery: accessibility, the X workspace or XTest is unavailable\n");
        return 1;
    }

    QProcess target;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    target.setProcessEnvironment(environment);
    target.start(QStringLiteral(MIRVANE_PASTE_TARGET_APP), {});
    if (!target.waitForStarted() || !spinUntil([&] { return target.canReadLine(); }, 10000)) {
        std::fprintf(stderr, "BenchPasteDelivery: the paste target did not start\n");
        return 1;
    }
    target.readLine();
    const qint64 pid = target.processId();
    spinUntil([&] { return workspace.frontmostApplication().value_or(ApplicationInfo {}).pid == pid; }, 10000);

    std::vector<double> totals;
    int delivered = 0;
    for (int round = 0; round < rounds; ++round) {
        ask(target, QStringLiteral("field Hello world|6"));
        QElapsedTimer timer;
        timer.start();
        Task<InsertionOutcome> task
            = Task<InsertionOutcome>::start(tasks, [&] { return inserter.insert(QStringLiteral("there ")); });
        spinUntil([&] { return task.isFinished(); }, 30000);
        totals.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (task.wait() == InsertionOutcome::pasted
            && ask(target, QStringLiteral("text")) == QLatin1String("Hello there world"))
            ++delivered;
        // Let the restore run before the next round.
        spin(1800);
    }
    target.closeWriteChannel();
    target.waitForFinished(5000);

    const double fixed = (ClipboardPasteInserter::keyDelay + ClipboardPasteInserter::verdictDelay) * 1000.0;
    std::printf("insert → verdict over %d rounds (%d delivered): median %.1f ms, p90 %.1f ms, max %.1f ms\n", rounds,
        delivered, percentile(totals, 0.5), percentile(totals, 0.9), percentile(totals, 1.0));
    std::printf("fixed waits %.0f ms; beyond them: median %.1f ms, p90 %.1f ms\n", fixed,
        percentile(totals, 0.5) - fixed, percentile(totals, 0.9) - fixed);
    tasks.shutdown();
    return 0;
}
