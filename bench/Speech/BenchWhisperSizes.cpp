// Release → text at the real Whisper sizes, our engine's half (run-whisper-sizes-bench.sh runs it
// beside whisper-sizes-peer.py, faster-whisper int8, on the same converted folders and recordings):
//   bench_whisper_sizes MODEL_FOLDER REDUCED WAV...
// loads the model in int8 on a compute pool of two threads and, for each 16 kHz mono WAV, times what
// follows the release: the features, then per 30 s window the encoder (REDUCED=1: over the frames
// the speech fills and a margin, 0: the whole window) and a beam-5 decode without timestamps of
// exactly kTokensPerSecond tokens per second of the window's audio (the end of text suppressed, so
// that both sides decode as many tokens whatever random weights say), and the text. One line per
// recording: "file", the path, its seconds, the wall seconds, the process's CPU seconds and the
// tokens decoded; then "peak" and the peak resident memory in MiB (VmHWM).

#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperDecoding.h"
#include "Platform/Speech/Whisper/WhisperFrontEnd.h"
#include "Platform/Speech/Whisper/WhisperModel.h"
#include "Platform/Speech/Whisper/WhisperRecognizer.h"
#include "Platform/Speech/Whisper/WhisperSession.h"
#include "Platform/Speech/Whisper/WhisperTokenizer.h"
#include "ProcessCpuTime.h"
#include "support/ProcessMemory.h"
#include "support/SpeechRecordings.h"

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// A dictation's text runs near 2.5 words a second, about 3.3 tokens, and the prompt's own.
constexpr double kTokensPerSecond = 4.0;
constexpr int kSamplesPerFrame = 160;

struct Bench
{
    std::shared_ptr<const WhisperModel> model;
    std::shared_ptr<const WhisperTokenizer> tokenizer;
    std::unique_ptr<WhisperSession> session;
    std::optional<WhisperLogitRules> rules;
    WhisperDecodingOptions options;
    std::vector<int> prompt;
};

// The text of one recording, as after a release; `tokens` counts what was decoded.
QString transcribe(Bench& bench, const std::vector<float>& samples, int& tokens)
{
    const int frames = int(samples.size() / kSamplesPerFrame);
    const int melBins = bench.model->dimensions().melBins;
    std::optional<WhisperRecordingMel> recording;
    if (frames > kWhisperWindowFrames)
        recording.emplace(samples, melBins);
    WhisperDecoding decoding(*bench.session, *bench.tokenizer, *bench.rules, bench.prompt, bench.options);
    std::vector<int> text;
    tokens = 0;
    for (int seek = 0; seek < frames; seek += kWhisperWindowFrames) {
        const int count = std::min(kWhisperWindowFrames, frames - seek);
        const auto mel = recording ? recording->window(seek, count)
                                   : whisperLogMel(std::span(samples).first(size_t(count) * kSamplesPerFrame), melBins);
        bench.session->encode(mel, decoding.encoderPositions(count));
        WhisperDecodingOptions options = bench.options;
        options.sampleLength = int(std::lround(kTokensPerSecond * count / 100.0));
        WhisperDecoding window(*bench.session, *bench.tokenizer, *bench.rules, bench.prompt, options);
        const WhisperWindowDecode decode = window.decodeWindow(bench.prompt, 0.0);
        tokens += int(decode.tokens.size());
        text.insert(text.end(), decode.tokens.begin(), decode.tokens.end());
    }
    return bench.tokenizer->text(text);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_whisper_sizes MODEL_FOLDER REDUCED WAV...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    WhisperComputePool::setThreads(2);
    Bench bench;
    bench.model = WhisperModel::load(folder, WhisperPrecision::int8);
    bench.tokenizer = std::make_shared<const WhisperTokenizer>(WhisperTokenizer::load(folder));
    const WhisperSpecialTokens& specials = bench.tokenizer->vocabulary().specials();
    WhisperLogitRules::Settings settings = WhisperRecognizer::logitRules(*bench.model, *bench.tokenizer);
    settings.timestamps = false;
    settings.suppress.push_back(specials.endOfText);
    bench.rules.emplace(specials, settings);
    bench.options.beamSize = 5;
    bench.options.reducedContext = std::string(argv[2]) == "1";
    bench.session = std::make_unique<WhisperSession>(bench.model, bench.options.beamSize);
    bench.prompt = {specials.startOfTranscript, *bench.tokenizer->vocabulary().languageToken(QStringLiteral("en")),
        specials.transcribe, specials.noTimestamps};

    std::vector<std::vector<float>> recordings;
    for (int i = 3; i < argc; ++i) {
        recordings.push_back(SpeechRecordings::readSamples(QString::fromLocal8Bit(argv[i])));
        if (recordings.back().empty()) {
            std::fprintf(stderr, "%s: not a 16 kHz mono recording\n", argv[i]);
            return 1;
        }
    }
    // The first decode warms the caches and the pages up, as the peer's does.
    int tokens = 0;
    transcribe(bench, recordings.front(), tokens);
    for (size_t i = 0; i < recordings.size(); ++i) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds();
        transcribe(bench, recordings[i], tokens);
        std::printf("file\t%s\t%.2f\t%.3f\t%.3f\t%d\n", argv[3 + i], double(recordings[i].size()) / 16000.0,
            double(timer.nsecsElapsed()) / 1e9, cpuSeconds() - cpu, tokens);
        std::fflush(stdout);
    }
    std::printf("peak\t%.1f\n", ProcessMemory::peakResidentMiB());
    return 0;
}
