// The Whisper network's own costs, per precision: model load, one encode at the full window and at a
// reduced context, and one decoder step with 1 and 5 sequences (best of the repetitions); then what a
// decode's worth of network (a full-window encode and 50 decoder steps) takes in CPU and wall time on
// idle cores and with a busy-loop process on each core, side by side. Run it pinned to the cores the
// engine gets, e.g. `taskset -c 2,3 build/bench/Speech/bench_whisper_network`.
//
//   bench_whisper_network [models folder] [repetitions]
//
// The folder defaults to the build tree's resources/Models; the model is openai_whisper-base.

#include "BusyCores.h"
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

#include <sys/resource.h>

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

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Cost
{
    double cpu = 0;
    double wall = 0;
};

// A decode's worth of network: a full-window encode, then 50 greedy decoder steps.
Cost decodeCost(WhisperSession& session, const std::vector<float>& mel)
{
    const double cpuBefore = cpuSeconds();
    Cost cost;
    cost.wall = benchSeconds([&] {
        session.encode(mel, 1500);
        session.reset(1);
        session.append(std::vector<int> {50258, 50259, 50359, 50363}, 4, std::vector<int> {3});
        for (int t = 0; t < 50; ++t)
            session.append(std::vector<int> {440}, 1, std::vector<int> {0});
    });
    cost.cpu = cpuSeconds() - cpuBefore;
    return cost;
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
    struct Row
    {
        const char* name;
        Cost idle;
        Cost loaded;
        int busy;
    };
    std::vector<Row> costs;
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
        Cost idle {1e9, 1e9};
        Cost loaded {1e9, 1e9};
        int busy = 0;
        for (int i = 0; i < repetitions; ++i) {
            const Cost quiet = decodeCost(session, mel);
            idle = {std::min(idle.cpu, quiet.cpu), std::min(idle.wall, quiet.wall)};
            const BusyCores cores;
            busy = cores.count();
            const Cost crowded = decodeCost(session, mel);
            loaded = {std::min(loaded.cpu, crowded.cpu), std::min(loaded.wall, crowded.wall)};
        }
        costs.push_back({precision == WhisperPrecision::float32 ? "fp32" : "int8", idle, loaded, busy});
    }
    std::printf("\nencode + 50 decoder steps, idle and with a busy-loop process on each core\n");
    std::printf("%-9s %10s %10s %10s %10s %10s %s\n", "precision", "idle CPU", "idle wall", "busy CPU", "busy wall",
        "CPU ratio", "goal ≤ 1.3×");
    for (const Row& row : costs)
        std::printf("%-9s %8.2f s %8.2f s %8.2f s %8.2f s %9.2f× %s (%d busy cores)\n", row.name, row.idle.cpu,
            row.idle.wall, row.loaded.cpu, row.loaded.wall, row.loaded.cpu / row.idle.cpu,
            row.loaded.cpu <= 1.3 * row.idle.cpu ? "met" : "not met", row.busy);
    return 0;
}
