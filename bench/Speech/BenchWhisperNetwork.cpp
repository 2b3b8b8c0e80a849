// The Whisper network's own costs, per precision: model load, one encode at the full window and at a
// reduced context, and one decoder step with 1 and 5 sequences (best of the repetitions). Run it pinned
// to the cores the engine gets, e.g. `taskset -c 2,3 build/bench/Speech/bench_whisper_network`.
//
//   bench_whisper_network [models folder] [repetitions]
//
// The folder defaults to the build tree's resources/Models; the model is openai_whisper-base.

#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperFrontEnd.h"
#include "Platform/Speech/Whisper/WhisperModel.h"
#include "Platform/Speech/Whisper/WhisperSession.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

double benchSeconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double bestSeconds(int repetitions, const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < repetitions; ++i)
        best = std::min(best, benchSeconds(work));
    return best;
}

// One decoder step of `sequences` sequences after a four-token prompt, the cache at `length` tokens.
double stepSeconds(WhisperSession& session, int sequences, int repetitions)
{
    const std::vector<int> prompt {50258, 50259, 50359, 50363};
    std::vector<int> prompts;
    for (int s = 0; s < sequences; ++s)
        prompts.insert(prompts.end(), prompt.begin(), prompt.end());
    const std::vector<int> last {3};
    const std::vector<int> step(sequences, 440);
    double best = 1e9;
    for (int i = 0; i < repetitions; ++i) {
        session.reset(sequences);
        session.append(prompts, 4, last);
        for (int t = 0; t < 8; ++t)
            best = std::min(best, benchSeconds([&] { session.append(step, 1, std::vector<int> {0}); }));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString models
        = argc > 1 && argv[1][0] ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(MIRVANE_BENCH_MODELS_DIR);
    const int repetitions = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const QString folder = models + QStringLiteral("/openai_whisper-base");
    WhisperComputePool::setThreads(2);

    // A 440 Hz tone in noise: the network's cost does not depend on what the audio says.
    std::vector<float> samples(16000 * 30);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.1f * std::sin(float(i) * 2.0f * 3.14159265f * 440.0f / 16000.0f)
            + 0.01f * float((i * 2654435761u) % 1000) / 1000.0f;

    std::printf("Whisper base, %d compute threads, best of %d\n", WhisperComputePool::threads(), repetitions);
    std::printf("%-9s %8s %10s %10s %10s %10s %10s\n", "precision", "load s", "enc1500 s", "enc300 s", "step1 ms",
        "step5 ms", "RSS MiB");
    for (const auto precision : {WhisperPrecision::float32, WhisperPrecision::int8}) {
        const double residentBefore = ProcessMemory::residentMiB();
        std::shared_ptr<const WhisperModel> model;
        const double load = benchSeconds([&] { model = WhisperModel::load(folder, precision); });
        const std::vector<float> mel = whisperLogMel(samples, model->dimensions().melBins);
        WhisperSession session(model, 5);
        session.encode(mel, 1500);
        const double full = bestSeconds(repetitions, [&] { session.encode(mel, 1500); });
        const double reduced = bestSeconds(repetitions, [&] { session.encode(mel, 300); });
        session.encode(mel, 1500);
        const double one = stepSeconds(session, 1, repetitions);
        const double five = stepSeconds(session, 5, repetitions);
        std::printf("%-9s %8.2f %10.3f %10.3f %10.2f %10.2f %10.0f\n",
            precision == WhisperPrecision::float32 ? "fp32" : "int8", load, full, reduced, one * 1e3, five * 1e3,
            ProcessMemory::residentMiB() - residentBefore);
    }
    return 0;
}
