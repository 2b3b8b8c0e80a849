// Our Parakeet inference on a NeMo-made model of the published shape beside NeMo on the same model,
// two cores each, for each recording behind the transcriber's 0.4 s lead-in:
//  - whole: the recording decoded in one call after it ended, its CPU time, and whether it gave
//    NeMo's tokens;
//  - stream: the recording fed to the recognizer's stream as a dictation feeds it, 0.1 s blocks at
//    the pace of speech, released in the middle of speech and again after 0.5 s of silence, and
//    release → text measured from the last block to the stream's finish; its CPU time from the
//    first block to the text, and how much of that came after the release.
// Then the peak resident memory. run-parakeet-bench.sh makes the recordings and runs NeMo first
// (parakeet-peer.py), whose time is its whole decode.
//
//   bench_parakeet MODEL.nemo float32|int8 PEER.json RECORDING.wav...

#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/Parakeet/ParakeetRecognizer.h"
#include "Platform/Speech/SpeechEngine.h"
#include "ProcessCpuTime.h"
#include "TwoCores.h"
#include "support/ProcessMemory.h"
#include "support/SpeechRecordings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr std::size_t kLeadInSamples = 6400;
constexpr std::size_t kBlockSamples = 1600;
constexpr std::size_t kPauseBeforeReleaseSamples = 8000;

struct Streamed
{
    double releaseToText = 0.0;
    double cpu = 0.0;
    double cpuAfterRelease = 0.0;
    Recognition recognition;
};

// The recording (behind its lead-in) fed in blocks at the pace of speech, as a dictation feeds it.
Streamed stream(ParakeetRecognizer& recognizer, const std::vector<float>& samples)
{
    const double cpuAtStart = cpuSeconds();
    const std::unique_ptr<RecognitionStream> stream = recognizer.startStream(QStringLiteral("en"));
    stream->feed(std::span(samples).first(kLeadInSamples));
    const auto began = std::chrono::steady_clock::now();
    for (std::size_t at = kLeadInSamples; at < samples.size(); at += kBlockSamples) {
        const std::size_t count = std::min(kBlockSamples, samples.size() - at);
        std::this_thread::sleep_until(
            began + std::chrono::duration<double>(double(at + count - kLeadInSamples) / 16000.0));
        stream->feed(std::span(samples).subspan(at, count));
    }
    Streamed result;
    const auto released = std::chrono::steady_clock::now();
    const double cpuAtRelease = cpuSeconds();
    result.recognition = stream->finish();
    result.releaseToText = std::chrono::duration<double>(std::chrono::steady_clock::now() - released).count();
    result.cpu = cpuSeconds() - cpuAtStart;
    result.cpuAfterRelease = cpuSeconds() - cpuAtRelease;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 5) {
        std::fprintf(stderr, "usage: bench_parakeet MODEL.nemo float32|int8 PEER.json RECORDING.wav...\n");
        return 2;
    }
    if (!keepToTwoCores()) {
        std::fprintf(stderr, "bench_parakeet needs two cores\n");
        return 1;
    }
    const WhisperPrecision precision
        = arguments.at(2) == QLatin1String("int8") ? WhisperPrecision::int8 : WhisperPrecision::float32;
    QFile peerFile(arguments.at(3));
    if (!peerFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no peer results in %s\n", qPrintable(arguments.at(3)));
        return 1;
    }
    const QJsonObject peer = QJsonDocument::fromJson(peerFile.readAll()).object();
    const QJsonArray peerRows = peer.value(QStringLiteral("rows")).toArray();

    auto model = ParakeetModel::load(arguments.at(1), precision);
    const double loaded = ProcessMemory::residentMiB();
    ParakeetRecognizer recognizer(model);
    std::vector<std::vector<float>> recordings;
    for (int i = 4; i < arguments.size(); ++i) {
        std::vector<float> samples(kLeadInSamples, 0.0f);
        const std::vector<float> speech = SpeechRecordings::readSamples(arguments.at(i));
        samples.insert(samples.end(), speech.begin(), speech.end());
        recordings.push_back(std::move(samples));
    }
    recognizer.tokens(recordings.front());

    std::printf("Parakeet %s (%s, %d layers of width %d, %d tokens), two cores each; peer: %s\n",
        qPrintable(QFileInfo(arguments.at(1)).fileName()), qPrintable(arguments.at(2)), model->config().layers,
        model->config().width, model->config().vocabularySize,
        qPrintable(peer.value(QStringLiteral("peer")).toString()));
    std::printf("%8s  %14s %14s  %9s %9s  %7s  %s\n", "speech", "ours whole", "NeMo whole", "ours CPU", "NeMo CPU",
        "ratio", "same tokens");
    for (std::size_t i = 0; i < recordings.size(); ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = cpuSeconds();
        const std::vector<ParakeetToken> tokens = recognizer.tokens(recordings[i]);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpuUsed = cpuSeconds() - cpu;
        const QJsonObject theirs = peerRows.at(qsizetype(i)).toObject();
        const double peerSeconds = theirs.value(QStringLiteral("seconds")).toDouble();
        bool same = int(tokens.size()) == theirs.value(QStringLiteral("tokens")).toArray().size();
        for (std::size_t t = 0; same && t < tokens.size(); ++t)
            same = tokens[t].id == theirs.value(QStringLiteral("tokens")).toArray().at(qsizetype(t)).toInt();
        std::printf("%6.1f s  %14.2f s %12.2f s  %7.2f s %7.2f s  %6.2f×  %s (%zu)\n",
            double(recordings[i].size() - kLeadInSamples) / 16000.0, seconds, peerSeconds, cpuUsed,
            theirs.value(QStringLiteral("cpu")).toDouble(), seconds / peerSeconds, same ? "yes" : "NO", tokens.size());
    }
    // A release in the middle of speech leaves the most to decode; one after a pause, as most dictations
    // end, finds the pause's guess at the open utterance made or being made.
    for (const std::size_t pause : {std::size_t(0), kPauseBeforeReleaseSamples}) {
        std::printf("\nstream: fed 0.1 s blocks at the pace of speech, %s; release → text from the last block\n",
            pause == 0 ? "released in the middle of speech" : "released after 0.5 s of silence");
        std::printf("%8s  %14s %14s  %7s  %10s %14s  %s\n", "speech", "ours release→text", "NeMo whole", "ratio",
            "ours CPU", "after release", "tokens");
        for (std::size_t i = 0; i < recordings.size(); ++i) {
            std::vector<float> samples = recordings[i];
            samples.insert(samples.end(), pause, 0.0f);
            const Streamed streamed = stream(recognizer, samples);
            const double peerSeconds = peerRows.at(qsizetype(i)).toObject().value(QStringLiteral("seconds")).toDouble();
            std::printf("%6.1f s  %14.2f s %12.2f s  %6.2f×  %8.2f s %12.2f s  %zu\n",
                double(recordings[i].size() - kLeadInSamples) / 16000.0, streamed.releaseToText, peerSeconds,
                streamed.releaseToText / peerSeconds, streamed.cpu, streamed.cpuAfterRelease,
                streamed.recognition.tokenTimings ? streamed.recognition.tokenTimings->size() : std::size_t(0));
        }
    }
    std::printf("resident: ours %.0f MiB after the load, %.0f MiB at the peak; NeMo %.0f MiB after the load, %.0f "
                "MiB at the peak\n",
        loaded, ProcessMemory::peakResidentMiB(), peer.value(QStringLiteral("loaded_mib")).toDouble(),
        peer.value(QStringLiteral("peak_mib")).toDouble());
    std::printf("goals (stream): ≤ 0.75 s after the release at 5 s of speech, ≤ 0.6× NeMo at every length, 60 s ≤ "
                "1.5 s, ≤ 1200 MiB resident with int8\n");
    return 0;
}
