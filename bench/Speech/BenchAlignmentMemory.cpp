// Heap growth of the custom-word alignment over many dictations: one alignment per round on a
// LibriVox recording, with the heap in use (mallinfo2) after a warm-up and after the rounds; then
// what the second decoder costs, loaded with the first spotting.
//
//   bench_alignment_memory [rounds]

#include "Platform/Speech/PocketSphinxEngine.h"
#include "Platform/Speech/PocketSphinxTermAcoustics.h"
#include "support/ProcessMemory.h"
#include "support/SpeechRecordings.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <malloc.h>

namespace {

// Small blocks and mapped ones alike.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    PocketSphinxEngine engine;
    const auto acoustics = PocketSphinxTermAcoustics::load(engine.downloadModel(QStringLiteral("parakeet-ctc-110m")));
    const std::vector<float> samples = SpeechRecordings::readSamples(
        QStringLiteral("/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-0870.wav"));
    const auto align = [&] { return acoustics->alignmentScore(samples, 0.6, 1.0, QStringLiteral("john")); };
    for (int round = 0; round < 10; ++round)
        align();
    const size_t before = mallinfo2().uordblks;
    int aligned = 0;
    for (int round = 0; round < rounds; ++round)
        aligned += align().has_value() ? 1 : 0;
    const size_t after = mallinfo2().uordblks;
    std::printf("%d alignments (%d scored): heap %zu → %zu bytes, %.1f bytes per alignment\n", rounds, aligned, before,
        after, double(after > before ? after - before : 0) / rounds);

    const size_t heapBefore = heapInUse();
    const double residentBefore = ProcessMemory::residentMiB();
    const std::unique_ptr<KeyphraseSpotting> spotting = acoustics->startSpotting({QStringLiteral("john")}, -20);
    align();
    std::printf("second decoder for alignments while spotting: heap +%.1f MB, resident +%.1f MiB\n",
        double(heapInUse() - heapBefore) / 1e6, ProcessMemory::residentMiB() - residentBefore);
    return 0;
}
