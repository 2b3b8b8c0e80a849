// The coordinator's own cost from stop() to the inserter call, with engines that answer at
// once, set beside the fixed capture tail. "Beyond the tail" is what a dictation adds to it:
// the main-thread hops and bookkeeping, the sleep's overshoot and, in the second run, the word
// stores' own work. Runs the real recorder, stores, target inspector and Qt main queue; only the
// microphone, workspace and engines are fakes.
//   BenchDictationCoordinator [dictations]

#include "Audio/AudioInputDevices.h"
#include "Audio/AudioRecorder.h"
#include "Coordinator/DictationCoordinator.h"
#include "Engine/Personalization/ActiveTargetInspector.h"
#include "Engine/Personalization/PersonalizationStore.h"
#include "Engine/Vocabulary/CustomTermPreserver.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/TextShortcutStore.h"
#include "Fakes/FakeAccessibility.h"
#include "Fakes/FakeAudioCapture.h"
#include "Fakes/FakeTextFormatter.h"
#include "Fakes/FakeTextInserter.h"
#include "Fakes/FakeTranscriber.h"
#include "Fakes/FakeWorkspace.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clockwork = std::chrono::steady_clock;

// Turns the Qt event loop on the calling thread until done() holds. The coordinator's main-queue
// work needs this thread, so a plain sleep here would stall the very steps being timed. Without
// the flag to wait for events, processEvents returns as soon as nothing is pending, so the loop
// polls closely and adds little delay of its own. The condition must be one that queued work or
// another thread will make true.
void runUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::size_t(p * double(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number becomes 0 in atoi and is raised to 1, so percentile() gets at
    // least one value.
    const int dictations = argc > 1 ? std::max(1, atoi(argv[1])) : 40;

    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
    QtMainQueue mainQueue;
    TaskScope tasks;
    FakeAudioCapture capture;
    // The fake microphone is set up before AudioInputDevices and the recorder are built on it.
    capture.devices = {{QStringLiteral("mic"), QStringLiteral("Microphone"), 1}};
    capture.defaultDevice = capture.devices.first();
    AudioInputDevices devices(capture, defaults);
    AudioRecorder recorder(capture, devices, mainQueue, Clock::system());
    FakeTranscriber transcriber;
    // This text contains the custom word and, apart from the capital letter, the shortcut phrase
    // that are added for the second run.
    transcriber.result.text = QStringLiteral("send the report to Mirvane by Friday");
    FakeTextFormatter formatter;
    FakeTextInserter inserter;
    CustomVocabularyStore vocabulary(defaults);
    CustomTermPreserver preserver(vocabulary);
    PersonalizationStore personalization(defaults, [](const QString&) { return false; });
    TextShortcutStore shortcuts(defaults);
    FakeWorkspace workspace;
    workspace.setFrontmost(ApplicationInfo {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 42});
    FakeAccessibility accessibility;
    ActiveTargetInspector inspector(mainQueue, workspace, accessibility);
    DictationCoordinator coordinator(recorder, transcriber, formatter, inserter, preserver, personalization, shortcuts,
        inspector, defaults, mainQueue, tasks, Clock::system());

    // Tick count of the steady clock at the inserter call, with 0 meaning that no call has come
    // yet. It is atomic so that the callback may run on another thread than the loop that polls
    // it.
    std::atomic<Clockwork::rep> insertedAt {0};
    inserter.onInsert = [&](const QString&) { insertedAt = Clockwork::now().time_since_epoch().count(); };
    const std::vector<float> speech(16000, 0.1f);

    // Milliseconds from stop() to the inserter call, one per dictation.
    const auto measure = [&] {
        std::vector<double> totals;
        LogCapture quiet;
        for (int i = 0; i < dictations; ++i) {
            // The count is taken before start(), so the wait below ends only on a device start
            // that belongs to this dictation.
            const qsizetype starts = capture.startedDevices().size();
            insertedAt = 0;
            coordinator.start(DictationDestination::insert());
            // The samples may be delivered only once the capture is open, so both conditions must
            // hold.
            runUntil([&] { return capture.startedDevices().size() > starts && capture.isOpen(); });
            capture.deliver(speech);

            // The clock is read right before stop(), so the time spent inside stop() itself counts
            // towards the total.
            const auto stopped = Clockwork::now();
            coordinator.stop();
            runUntil([&] { return insertedAt != 0; });
            // The stored ticks came from the same clock and the same duration type, so turning
            // them back into a time point loses nothing.
            const auto inserted = Clockwork::time_point(Clockwork::duration(insertedAt.load()));
            totals.push_back(std::chrono::duration<double, std::milli>(inserted - stopped).count());
            // The inserter call is not the end of a dictation. Waiting for idle keeps the next
            // start() from meeting one that is still finishing, and leaves that remaining work out
            // of the total.
            runUntil([&] { return coordinator.state() == DictationState::idle; });
        }
        return totals;
    };
    const double tail = DictationCoordinator::kTailSeconds * 1000.0;
    // Subtracts the tail from each total before ranking: with a tail of 250 ms, a total of 252.4
    // ms counts as 2.4 ms.
    const auto report = [tail](const char* title, const std::vector<double>& totals) {
        std::vector<double> overheads;
        for (double total : totals)
            overheads.push_back(total - tail);
        std::printf("%s\n", title);
        std::printf("  stop -> insert        median %7.2f ms  p90 %7.2f ms  max %7.2f ms\n", percentile(totals, 0.5),
            percentile(totals, 0.9), percentile(totals, 1.0));
        std::printf("  beyond the tail       median %7.2f ms  p90 %7.2f ms  max %7.2f ms\n", percentile(overheads, 0.5),
            percentile(overheads, 0.9), percentile(overheads, 1.0));
    };

    std::printf("%d dictations of 1 s each, engines answer at once; fixed capture tail %.0f ms\n", dictations, tail);
    // The coordinator alone: no custom words to mask, no shortcuts to expand.
    for (const CustomWord& word : vocabulary.snapshot())
        vocabulary.remove(word.id);
    // Both runs share the same stores and coordinator, so this one has to come before the word and
    // the shortcut are added.
    report("coordinator alone (no custom words, no shortcuts):", measure());
    vocabulary.add(CustomWord::make(QStringLiteral("Mirvane")));
    shortcuts.add(TextShortcut::make(QStringLiteral("by friday"), QStringLiteral("by Friday, 5 pm")));
    report("with one custom word and one text shortcut:", measure());
    // Called while the coordinator and the fakes still exist. The scope is declared before them,
    // so its own destructor runs only after they are gone.
    tasks.shutdown();
    return 0;
}
