// The custom-word booster's CTC pass on a hybrid Parakeet model (NVIDIA's 110M parakeet-tdt_ctc-110m
// shape), as the booster runs it on the compute pool's two threads: the front end, encoder and CTC
// head over a recording of each length (speech looped to it), then keyword spotting of ten terms over
// the log-probabilities; after one pass that is not timed, best of the repetitions, with that pass's CPU time; the load
// time and the peak resident memory. run-ctc-bench.sh runs it beside NeMo on the same model.
//
//   bench_ctc_spotter MODEL.nemo WAV float32|int8 REPETITIONS SECONDS...
//
// Prints "load<TAB>seconds", one "length<TAB>seconds of audio<TAB>best wall seconds<TAB>cpu seconds
// <TAB>spotting seconds" per length, then "peak<TAB>megabytes".

#include "Platform/Speech/Ctc/CtcKeywordSpotter.h"
#include "Platform/Speech/Parakeet/ParakeetCtcNetwork.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "ProcessCpuTime.h"
#include "support/ProcessMemory.h"
#include "support/SpeechRecordings.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>

namespace {

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: bench_ctc_spotter MODEL.nemo WAV float32|int8 REPETITIONS SECONDS...\n");
        return 2;
    }
    const WhisperPrecision precision
        = args[3] == QLatin1String("int8") ? WhisperPrecision::int8 : WhisperPrecision::float32;
    const int repetitions = std::max(1, args[4].toInt());
    WhisperComputePool::setThreads(2);

    const double loadStart = now();
    const ParakeetCtcNetwork::Loaded loaded = ParakeetCtcNetwork::load(args[1], precision);
    std::printf("load\t%.3f\n", now() - loadStart);

    std::vector<CtcKeyword> keywords;
    for (const char* term : {"Mirvane", "Dashwood", "Marianne", "Elinor", "Norland", "Willoughby", "Kubernetes",
             "PostgreSQL", "Anthropic", "New York"})
        keywords.push_back(
            CtcKeyword {QString::fromLatin1(term), loaded.tokenizer->encode(QString::fromLatin1(term), true)});

    const std::vector<float> speech = SpeechRecordings::readSamples(args[2]);
    // The first pass sizes the buffers and the pool's threads; it is not timed.
    loaded.network->logProbs(speech);
    for (int a = 5; a < args.size(); ++a) {
        const double seconds = args[a].toDouble();
        std::vector<float> samples(size_t(seconds * 16000));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = speech[i % speech.size()];
        double best = 1e9, bestCpu = 0, bestSpotting = 1e9;
        for (int r = 0; r < repetitions; ++r) {
            const double start = now();
            const double startCpu = cpuSeconds();
            const CtcLogProbs logProbs = loaded.network->logProbs(samples);
            const double wall = now() - start;
            if (wall < best) {
                best = wall;
                bestCpu = cpuSeconds() - startCpu;
            }
            const double spotStart = now();
            CtcKeywordSpotter::detect(logProbs, keywords, -20.0f);
            bestSpotting = std::min(bestSpotting, now() - spotStart);
        }
        std::printf("length\t%g\t%.4f\t%.4f\t%.5f\n", seconds, best, bestCpu, bestSpotting);
    }
    std::printf("peak\t%.1f\n", ProcessMemory::peakResidentMiB());
    return 0;
}
