// The Whisper network's own costs, per precision: model load, one encode at the full window and at a
// reduced context, and one decoder step with 1 and 5 sequences (best of the repetitions); the encode's
// matrix products and its attention alone against what one core's vector units can do at most; then
// what a decode's worth of network (a full-window encode and 50 decoder steps) takes in CPU and wall
// time on idle cores and with a busy-loop process on each core, side by side, and, busy, how long
// its threads waited for a core. Run it pinned to the cores the engine gets, e.g.
// `taskset -c 2,3 build/bench/Speech/bench_whisper_network`.
//
//   bench_whisper_network [models folder] [repetitions]
//
// The folder defaults to the build tree's resources/Models; the model is openai_whisper-base.

#include "BusyCores.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperFrontEnd.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"
#include "Platform/Speech/Whisper/WhisperLayers.h"
#include "Platform/Speech/Whisper/WhisperModel.h"
#include "Platform/Speech/Whisper/WhisperSession.h"
#include "ProcessCpuTime.h"
#include "RunQueue.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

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

struct Cost
{
    double cpu = 0;
    double wall = 0;
    // What the threads waited for a core, summed over them.
    double waited = 0;
};

// A decode's worth of network: a full-window encode, then 50 greedy decoder steps.
Cost decodeCost(WhisperSession& session, const std::vector<float>& mel)
{
    const double cpuBefore = cpuSeconds();
    const double waitedBefore = runQueueSeconds();
    Cost cost;
    cost.wall = benchSeconds([&] {
        session.encode(mel, 1500);
        session.reset(1);
        session.append(std::vector<int> {50258, 50259, 50359, 50363}, 4, std::vector<int> {3});
        for (int t = 0; t < 50; ++t)
            session.append(std::vector<int> {440}, 1, std::vector<int> {0});
    });
    cost.cpu = cpuSeconds() - cpuBefore;
    cost.waited = runQueueSeconds() - waitedBefore;
    return cost;
}

#if defined(__x86_64__)
// Multiply-adds per second that one core's vector units reach in a loop of ten independent sums,
// where nothing but their throughput bounds it: u8 · s8 pairs through vpmaddubsw, widened by
// vpmaddwd and added by vpaddd (32 per triple), s16 · s16 pairs through vpmaddwd and vpaddd (16 per
// pair), and float32 through vfmadd231ps (8 per instruction).
#define BENCH_INT8_STEP(acc, temp)                                                                                     \
    "vpmaddubsw %%ymm15, %%ymm14, %%ymm" #temp "\n\t"                                                                  \
    "vpmaddwd %%ymm13, %%ymm" #temp ", %%ymm" #temp "\n\t"                                                             \
    "vpaddd %%ymm" #temp ", %%ymm" #acc ", %%ymm" #acc "\n\t"
#define BENCH_INT16_STEP(acc, temp)                                                                                    \
    "vpmaddwd %%ymm15, %%ymm14, %%ymm" #temp "\n\t"                                                                    \
    "vpaddd %%ymm" #temp ", %%ymm" #acc ", %%ymm" #acc "\n\t"
#define BENCH_FLOAT_STEP(acc) "vfmadd231ps %%ymm15, %%ymm14, %%ymm" #acc "\n\t"

__attribute__((target("avx2,fma"))) double int8Peak(long loops)
{
    return benchSeconds([&] {
        asm volatile("vpcmpeqw %%ymm13, %%ymm13, %%ymm13\n\t"
                     "vpsrlw $15, %%ymm13, %%ymm13\n\t"
                     "1:\n\t" BENCH_INT8_STEP(0, 10) BENCH_INT8_STEP(1, 11) BENCH_INT8_STEP(2, 12)
                         BENCH_INT8_STEP(3, 10) BENCH_INT8_STEP(4, 11) BENCH_INT8_STEP(5, 12) BENCH_INT8_STEP(6, 10)
                             BENCH_INT8_STEP(7, 11) BENCH_INT8_STEP(8, 12) BENCH_INT8_STEP(9, 10) "dec %0\n\t"
                                                                                                  "jnz 1b\n\t"
                     : "+r"(loops)
                     :
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
                     "xmm12", "xmm13", "xmm14", "xmm15", "cc");
    });
}

__attribute__((target("avx2,fma"))) double int16Peak(long loops)
{
    return benchSeconds([&] {
        asm volatile("1:\n\t" BENCH_INT16_STEP(0, 10) BENCH_INT16_STEP(1, 11) BENCH_INT16_STEP(2, 12)
                         BENCH_INT16_STEP(3, 10) BENCH_INT16_STEP(4, 11) BENCH_INT16_STEP(5, 12) BENCH_INT16_STEP(6, 10)
                             BENCH_INT16_STEP(7, 11) BENCH_INT16_STEP(8, 12) BENCH_INT16_STEP(9, 10) "dec %0\n\t"
                                                                                                     "jnz 1b\n\t"
                     : "+r"(loops)
                     :
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10", "xmm11",
                     "xmm12", "xmm14", "xmm15", "cc");
    });
}

__attribute__((target("avx2,fma"))) double floatPeak(long loops)
{
    return benchSeconds([&] {
        asm volatile(
            "1:\n\t" BENCH_FLOAT_STEP(0) BENCH_FLOAT_STEP(1) BENCH_FLOAT_STEP(2) BENCH_FLOAT_STEP(3) BENCH_FLOAT_STEP(4)
                BENCH_FLOAT_STEP(5) BENCH_FLOAT_STEP(6) BENCH_FLOAT_STEP(7) BENCH_FLOAT_STEP(8)
                    BENCH_FLOAT_STEP(9) "dec %0\n\t"
                                        "jnz 1b\n\t"
            : "+r"(loops)
            :
            : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm14", "xmm15", "cc");
    });
}

#endif

struct CoreLimits
{
    double int8 = 0; // multiply-adds per second
    double int16 = 0;
    double float32 = 0;
};

// The best of `repetitions` on one core.
CoreLimits coreLimits(int repetitions)
{
    CoreLimits limits;
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
        return limits;
    constexpr long loops = 20'000'000;
    limits.int8 = 320.0 * loops / bestSeconds(repetitions, [&] { int8Peak(loops); });
    limits.int16 = 160.0 * loops / bestSeconds(repetitions, [&] { int16Peak(loops); });
    limits.float32 = 80.0 * loops / bestSeconds(repetitions, [&] { floatPeak(loops); });
#endif
    return limits;
}

struct ProductCost
{
    double seconds = 0;
    double macs = 0;
};

// The encode's matrix products alone, each timed once on random rows and counted as often as one
// full-window encode runs it (every layer's matrices are the same shapes as the first's).
ProductCost encoderProducts(const WhisperModel& model, int repetitions)
{
    const auto& d = model.dimensions();
    const auto& layer = model.encoderLayers().front();
    struct Product
    {
        const WhisperMatrix* matrix;
        int rows;
        int count;
    };
    const Product products[] = {
        {&model.conv1(), 2 * d.audioPositions, 1},
        {&model.conv2(), d.audioPositions, 1},
        {&layer.queryKeyValue, d.audioPositions, d.audioLayers},
        {&layer.attentionOut, d.audioPositions, d.audioLayers},
        {&layer.feedForwardIn, d.audioPositions, d.audioLayers},
        {&layer.feedForwardOut, d.audioPositions, d.audioLayers},
        {&model.decoderLayers().front().crossKeyValue, d.audioPositions, d.textLayers},
    };
    ProductCost cost;
    WhisperGemmScratch scratch;
    for (const Product& product : products) {
        const WhisperMatrix& w = *product.matrix;
        std::vector<float> x(std::size_t(product.rows) * w.columns), y(std::size_t(product.rows) * w.rows);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = float((i * 2654435761u) % 2001) / 1000.0f - 1.0f;
        const double seconds = bestSeconds(repetitions,
            [&] { WhisperComputePool::run([&] { whisperLinear(x.data(), product.rows, w, y.data(), scratch); }); });
        cost.seconds += seconds * product.count;
        cost.macs += double(product.rows) * w.rows * w.columns * product.count;
    }
    return cost;
}

// The encoder's self-attention alone, as the precision runs it, on random rows, counted once per layer.
ProductCost encoderAttention(const WhisperModel& model, int repetitions)
{
    const auto& d = model.dimensions();
    const int positions = d.audioPositions;
    const int w = d.width;
    const int dHead = w / d.audioHeads;
    std::vector<float> qkv(std::size_t(positions) * 3 * w), out(std::size_t(positions) * w);
    for (std::size_t i = 0; i < qkv.size(); ++i)
        qkv[i] = float((i * 2654435761u) % 2001) / 1000.0f - 1.0f;
    std::vector<float> scores(std::size_t(whisperFullAttentionScratch(positions, positions)));
    WhisperQuantizedAttentionScratch quantized;
    const double seconds = bestSeconds(repetitions, [&] {
        WhisperComputePool::run([&] {
            if (model.precision() == WhisperPrecision::int8)
                whisperQuantizedAttention(qkv.data(), 3 * w, qkv.data() + w, 3 * w, qkv.data() + 2 * w, 3 * w,
                    positions, positions, d.audioHeads, dHead, quantized, out.data(), w);
            else
                whisperFullAttention(qkv.data(), 3 * w, qkv.data() + w, 3 * w, qkv.data() + 2 * w, 3 * w, positions,
                    positions, d.audioHeads, dHead, scores.data(), out.data(), w);
        });
    });
    return {seconds * d.audioLayers, 2.0 * positions * positions * w * d.audioLayers};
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

    // Two FMAs a cycle (16 float32 multiply-adds) is the documented rate of these cores' vector units:
    // the float32 limit gives the clock, and the int8 limit's multiply-adds per cycle follow.
    const CoreLimits limits = coreLimits(repetitions);
    const double clock = limits.float32 / 16.0;
    std::printf("One core at most: int8 (vpmaddubsw + vpmaddwd + vpaddd) %.1f GMAC/s, int16 (vpmaddwd + vpaddd) "
                "%.1f GMAC/s, float32 (FMA) %.1f GMAC/s, int8 %.2f×; at 16 float32 multiply-adds a cycle (%.2f GHz), "
                "%.1f int8 and %.1f int16 multiply-adds a cycle\n\n",
        limits.int8 / 1e9, limits.int16 / 1e9, limits.float32 / 1e9, limits.int8 / limits.float32, clock / 1e9,
        limits.int8 / clock, limits.int16 / clock);
    std::printf("Whisper base, %d compute threads, best of %d\n", WhisperComputePool::threads(), repetitions);
    std::printf("%-9s %8s %10s %10s %10s %10s %10s\n", "precision", "load s", "enc1500 s", "enc300 s", "step1 ms",
        "step5 ms", "RSS MiB");
    struct Encode
    {
        double full = 1e9;
        ProductCost products {1e9, 0};
        ProductCost attention {1e9, 0};
    };
    struct Network
    {
        const char* name;
        std::shared_ptr<const WhisperModel> model;
        std::unique_ptr<WhisperSession> session;
        std::vector<float> mel;
        double load = 0;
        double resident = 0;
        Encode encode;
    };
    std::vector<Network> networks;
    for (const auto precision : {WhisperPrecision::float32, WhisperPrecision::int8}) {
        Network network;
        network.name = precision == WhisperPrecision::float32 ? "fp32" : "int8";
        const double residentBefore = ProcessMemory::residentMiB();
        network.load = benchSeconds([&] { network.model = WhisperModel::load(folder, precision); });
        network.mel = whisperLogMel(samples, network.model->dimensions().melBins);
        network.session = std::make_unique<WhisperSession>(network.model, 5);
        network.session->encode(network.mel, 1500);
        network.resident = ProcessMemory::residentMiB() - residentBefore;
        networks.push_back(std::move(network));
    }
    // The full-window encodes of both precisions in turn, so that whatever else the machine runs
    // weighs on both alike.
    for (int i = 0; i < repetitions; ++i)
        for (Network& network : networks) {
            Encode& encode = network.encode;
            encode.full = std::min(encode.full, benchSeconds([&] { network.session->encode(network.mel, 1500); }));
            const ProductCost products = encoderProducts(*network.model, 1);
            if (products.seconds < encode.products.seconds)
                encode.products = products;
            const ProductCost attention = encoderAttention(*network.model, 1);
            if (attention.seconds < encode.attention.seconds)
                encode.attention = attention;
        }
    struct Row
    {
        const char* name;
        Cost idle;
        Cost loaded;
        int busy;
    };
    std::vector<Row> costs;
    for (Network& network : networks) {
        WhisperSession& session = *network.session;
        const double reduced = bestSeconds(repetitions, [&] { session.encode(network.mel, 300); });
        session.encode(network.mel, 1500);
        const double one = stepSeconds(session, 1, repetitions);
        const double five = stepSeconds(session, 5, repetitions);
        std::printf("%-9s %8.2f %10.3f %10.3f %10.2f %10.2f %10.0f\n", network.name, network.load, network.encode.full,
            reduced, one * 1e3, five * 1e3, network.resident);
        Cost idle {1e9, 1e9};
        Cost loaded {1e9, 1e9};
        int busy = 0;
        for (int i = 0; i < repetitions; ++i) {
            const Cost quiet = decodeCost(session, network.mel);
            idle = {std::min(idle.cpu, quiet.cpu), std::min(idle.wall, quiet.wall)};
            const BusyCores cores;
            busy = cores.count();
            const Cost crowded = decodeCost(session, network.mel);
            loaded = {std::min(loaded.cpu, crowded.cpu), std::min(loaded.wall, crowded.wall),
                crowded.wall < loaded.wall ? crowded.waited : loaded.waited};
        }
        costs.push_back({network.name, idle, loaded, busy});
    }
    std::vector<Encode> encodes;
    for (const Network& network : networks)
        encodes.push_back(network.encode);
    std::printf("\nfull-window encode: its matrix products alone, its attention alone (products in int16 at int8), "
                "and the rest (norms, GELU, softmax's share outside, conversions)\n");
    std::printf("%-9s %10s %10s %8s %8s %12s %8s %8s %8s\n", "precision", "encode s", "products s", "GMAC/s", "limit",
        "attention s", "GMAC/s", "limit", "rest s");
    for (std::size_t i = 0; i < encodes.size(); ++i) {
        const Encode& encode = encodes[i];
        const double threads = WhisperComputePool::threads();
        const double productLimit = (i == 0 ? limits.float32 : limits.int8) * threads;
        const double attentionLimit = (i == 0 ? limits.float32 : limits.int16) * threads;
        const double rate = encode.products.macs / encode.products.seconds;
        const double attentionRate = encode.attention.macs / encode.attention.seconds;
        std::printf("%-9s %10.3f %10.3f %8.1f %7.0f%% %12.3f %8.1f %7.0f%% %8.3f\n", i == 0 ? "fp32" : "int8",
            encode.full, encode.products.seconds, rate / 1e9, productLimit > 0 ? 100.0 * rate / productLimit : 0.0,
            encode.attention.seconds, attentionRate / 1e9,
            attentionLimit > 0 ? 100.0 * attentionRate / attentionLimit : 0.0,
            encode.full - encode.products.seconds - encode.attention.seconds);
    }
    if (encodes.size() == 2)
        std::printf("int8 / fp32 encode: %.2f× (goal ≤ 0.6×); products alone %.2f×, attention alone %.2f×\n",
            encodes[1].full / encodes[0].full, encodes[1].products.seconds / encodes[0].products.seconds,
            encodes[1].attention.seconds / encodes[0].attention.seconds);

    std::printf("\nencode + 50 decoder steps, idle and with a busy-loop process on each core\n");
    std::printf("%-9s %10s %10s %10s %10s %12s %10s %s\n", "precision", "idle CPU", "idle wall", "busy CPU",
        "busy wall", "busy waited", "CPU ratio", "goal ≤ 1.3×");
    for (const Row& row : costs)
        std::printf("%-9s %8.2f s %8.2f s %8.2f s %8.2f s %10.2f s %9.2f× %s (%d busy cores)\n", row.name, row.idle.cpu,
            row.idle.wall, row.loaded.cpu, row.loaded.wall, row.loaded.waited, row.loaded.cpu / row.idle.cpu,
            row.loaded.cpu <= 1.3 * row.idle.cpu ? "met" : "not met", row.busy);
    std::printf("(busy waited: of the fastest busy decode, what the threads spent runnable but waiting for a core, "
                "summed over them)\n");
    return 0;
}
