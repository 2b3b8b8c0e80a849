// Resident memory over many dictations, through the transcriber as the application builds it
// (booster with the seeded custom word, second ear as the settings say): each dictation played
// into the recorder in 100 ms blocks, `pace` times faster than speech, then the release (0.25 s of
// tail, the stop, the transcriber). Most dictations are 1–10 s (the pocketsphinx-testdata
// recordings end to end), every sixteenth is 60 s. Prints the resident memory idle with the models
// loaded and after dictations 1, 20 and the last, with the heap in use and the heap's free but
// held memory (mallinfo2, over every arena), the peak, and the goal: at most 350 MB after the last, within
// 30 MB of the memory after the first. On two cores, as the application's goals are set.
//
//   bench_whisper_memory [dictations [pace]]   (default: 100 dictations at 4×)

#include "ApplicationTranscriber.h"
#include "Audio/AudioRecorder.h"
#include "Platform/Foundation/HeapPolicy.h"
#include "Platform/Foundation/Task.h"
#include "TwoCores.h"
#include "support/ProcessMemory.h"
#include "support/SpeechRecordings.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <malloc.h>

namespace {

constexpr size_t kBlock = 1600;
constexpr double kTailSeconds = 0.25;
constexpr int kLongEvery = 16;
constexpr double kLongSeconds = 60.0;
constexpr double kGoalMiB = 350.0 * 1e6 / (1024.0 * 1024.0);
constexpr double kGoalGrowthMiB = 30.0 * 1e6 / (1024.0 * 1024.0);

// Whole recordings end to end from the `first`, repeated as needed, until `seconds` long.
AudioSamples dictation(const std::vector<AudioSamples>& recordings, size_t first, double seconds)
{
    AudioSamples samples;
    for (size_t i = first; double(samples.size()) < seconds * 16000.0; ++i) {
        const AudioSamples& next = recordings[i % recordings.size()];
        samples.insert(samples.end(), next.begin(), next.end());
    }
    return samples;
}

// Plays `speech` into the recorder, releases and transcribes as the coordinator does.
void speak(DictationRig& rig, const AudioSamples& speech, double pace)
{
    using namespace std::chrono;
    AudioRecorder::PendingStart pending = rig.recorder.startAsync();
    pending.started.get();
    const auto blockTime = microseconds(int64_t(1e5 / pace));
    auto due = steady_clock::now();
    for (size_t offset = 0; offset < speech.size(); offset += kBlock) {
        due += blockTime;
        std::this_thread::sleep_until(due);
        rig.capture.deliver(std::vector<float>(
            speech.begin() + long(offset), speech.begin() + long(std::min(offset + kBlock, speech.size()))));
    }
    Task<int> pipeline = Task<int>::start(rig.tasks, [&] {
        rig.transcriber.transcribeHinted(rig.recorder.stop(kTailSeconds, pending.tag), 16000);
        return 0;
    });
    while (rig.capture.isOpen()) {
        due += blockTime;
        std::this_thread::sleep_until(due);
        rig.capture.deliver(std::vector<float>(kBlock, 0.0f));
    }
    pipeline.wait();
}

void printMemory(const char* when)
{
    const struct mallinfo2 heap = mallinfo2();
    std::printf("  %-26s resident %7.1f MiB   heap in use %7.1f MiB   heap free but held %7.1f MiB\n", when,
        ProcessMemory::residentMiB(), double(heap.uordblks + heap.hblkhd) / 1048576.0,
        double(heap.fordblks) / 1048576.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // As the application's main sets it.
    HeapPolicy::returnLargeBlocksToTheSystem();
    if (!keepToTwoCores())
        std::printf("(not on two cores: this machine gives fewer)\n");
    QCoreApplication app(argc, argv);
    const int dictations = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const double pace = argc > 2 ? std::max(0.5, atof(argv[2])) : 4.0;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

    std::vector<AudioSamples> recordings;
    for (const auto& set : {SpeechRecordings::librivox(), SpeechRecordings::cards()})
        for (const SpeechRecordings::Recording& recording : set)
            recordings.push_back(SpeechRecordings::readSamples(recording.path));
    if (recordings.empty()) {
        std::fprintf(stderr, "no recordings found (install pocketsphinx-testdata)\n");
        return 1;
    }

    DictationRig rig(home.filePath(QStringLiteral("defaults.json")));

    std::printf("resident memory over %d dictations (every %dth of %.0f s, the others 1–10 s), fed at %.1f× "
                "the pace of speech\n",
        dictations, kLongEvery, kLongSeconds, pace);
    printMemory("idle, models loaded");
    double afterFirst = 0.0;
    int longOnes = 0;
    for (int index = 1; index <= dictations; ++index) {
        const bool isLong = index % kLongEvery == 0;
        longOnes += isLong ? 1 : 0;
        const double seconds = isLong ? kLongSeconds : 1.0 + double((index * 7) % 10);
        speak(rig, dictation(recordings, size_t(index), seconds), pace);
        if (index == 1)
            afterFirst = ProcessMemory::residentMiB();
        if (index == 1 || index == 20 || index == dictations || isLong) {
            const QByteArray when = QStringLiteral("after dictation %1%2")
                                        .arg(index)
                                        .arg(isLong ? QStringLiteral(" (60 s)") : QString())
                                        .toUtf8();
            printMemory(when.constData());
        }
    }
    const double last = ProcessMemory::residentMiB();
    std::printf(
        "  %-26s resident %7.1f MiB (while a decode held every buffer)\n", "peak", ProcessMemory::peakResidentMiB());
    const bool met = last <= kGoalMiB && last - afterFirst <= kGoalGrowthMiB;
    std::printf("goal: after %d dictations (%d of 60 s) ≤ 350 MB and within 30 MB of the first: %.1f MB, %+.1f MB: "
                "%s\n",
        dictations, longOnes, last * 1.048576, (last - afterFirst) * 1.048576, met ? "met" : "not met");
    return 0;
}
