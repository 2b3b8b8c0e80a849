// The evidence behind the dictation's silence rules and low-confidence threshold, on Whisper base:
// for digital silence, quiet noise, a hum and the pocketsphinx-testdata recordings (also 30 dB
// quieter), the loudest 20 ms level and each window's no-speech probability and average
// log-probability; then the word confidences of the words decoded right and wrong against the
// references, and what share of each a threshold would flag.
//   bench_whisper_thresholds [models folder]
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperEngine.h"
#include "Platform/Speech/Whisper/WhisperLoudness.h"
#include "Platform/Speech/Whisper/WhisperRecognizer.h"
#include "support/SpeechRecordings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Builds a list of synthetic and recorded inputs, puts the lead-in before each and passes the same
// samples to one recognizer twice: transcribe() supplies the window verdict, decode() the text and
// timed words. Where a reference exists, both word lists get the same normalization and are
// aligned by edit distance, which sorts each word's confidence into a right or a wrong pool. The
// closing tables read only these two pools, so they need every input to have been decoded first.
constexpr int kThresholdsRate = 16000;

// One row of the table. The samples are kept without the lead-in, which main adds just before
// decoding.
struct ThresholdsInput
{
    QString name;
    std::vector<float> samples;
    // Empty for audio that holds no speech.
    QString reference;
};

// White noise whose RMS is the given level relative to 1.0: -40 dB gives a standard deviation of
// 10^(-40/20) = 0.01. The fixed seed repeats the same sequence at every level, so the noise rows
// differ in loudness alone.
std::vector<float> thresholdsNoise(double levelDb, double seconds)
{
    std::mt19937 random(7);
    std::normal_distribution<float> normal(0.0f, float(std::pow(10.0, levelDb / 20.0)));
    std::vector<float> samples(size_t(seconds * kThresholdsRate));
    for (float& sample : samples)
        sample = normal(random);
    return samples;
}

std::vector<float> thresholdsHum(double levelDb, double seconds)
{
    // The level is an RMS value, and a sine's peak is √2 times its RMS: -40 dB gives 0.01 RMS and
    // a peak near 0.0141.
    const float amplitude = float(std::pow(10.0, levelDb / 20.0) * std::sqrt(2.0));
    std::vector<float> samples(size_t(seconds * kThresholdsRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * std::sin(2.0f * 3.14159265f * 50.0f * float(i) / kThresholdsRate);
    return samples;
}

// The dictation puts 0.4 s of silence in front of every recording.
std::vector<float> thresholdsLeadIn(std::vector<float> samples)
{
    samples.insert(samples.begin(), size_t(0.4 * kThresholdsRate), 0.0f);
    return samples;
}

// Lower-cases and splits into words, so that case and punctuation never count as errors. Marks are
// deleted, not turned into spaces: "well-known" becomes the one word "wellknown", while "don't"
// keeps its apostrophe. Without the Unicode option \w covers ASCII only, so accented letters go
// too.
QStringList thresholdsWords(const QString& text)
{
    static const QRegularExpression marks(QStringLiteral("[^\\w' ]"));
    return text.toLower().replace(marks, QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Per hypothesis word: whether a minimal word alignment with the reference keeps it unchanged.
std::vector<bool> thresholdsRightWords(const QStringList& reference, const QStringList& hypothesis)
{
    const qsizetype rows = reference.size() + 1;
    const qsizetype columns = hypothesis.size() + 1;
    // Row-major table: cell (i, j) holds the fewest edits that turn the first i reference words
    // into the first j hypothesis words.
    std::vector<int> cost(size_t(rows * columns));
    for (qsizetype i = 0; i < rows; ++i) {
        for (qsizetype j = 0; j < columns; ++j) {
            int& cell = cost[size_t(i * columns + j)];
            if (i == 0 || j == 0) {
                // Against an empty prefix every word is one insertion or deletion, so the cost is
                // the other side's length.
                cell = int(i + j);
                continue;
            }
            const int substitution
                = cost[size_t((i - 1) * columns + j - 1)] + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
            cell = std::min(
                {substitution, cost[size_t((i - 1) * columns + j)] + 1, cost[size_t(i * columns + j - 1)] + 1});
        }
    }
    std::vector<bool> right(size_t(hypothesis.size()), false);
    qsizetype i = reference.size();
    qsizetype j = hypothesis.size();
    // Walks back from the full lists along one cheapest path. For "a b" heard as "a x b", b
    // matches, x is stepped over as an insertion and a matches, giving true, false, true.
    // Hypothesis words left when the reference runs out stay false.
    while (i > 0 && j > 0) {
        const int here = cost[size_t(i * columns + j)];
        if (reference[i - 1] == hypothesis[j - 1] && here == cost[size_t((i - 1) * columns + j - 1)]) {
            right[size_t(j - 1)] = true;
            --i;
            --j;
        } else if (here == cost[size_t((i - 1) * columns + j - 1)] + 1) {
            --i;
            --j;
        } else if (here == cost[size_t(i * columns + j - 1)] + 1) {
            --j;
        } else {
            --i;
        }
    }
    return right;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString models
        = argc > 1 && argv[1][0] ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(MIRVANE_BENCH_MODELS_DIR);
    WhisperComputePool::setThreads(2);
    const QString name = QStringLiteral("openai_whisper-base");
    // The rules under test are off, so that every input is decoded and every window kept.
    WhisperDecodingOptions options;
    // No probability reaches 2.0.
    options.noSpeechThreshold = 2.0;
    options.silenceLevelDb = -1000.0;
    const auto recognizer = std::dynamic_pointer_cast<WhisperRecognizer>(
        WhisperEngine(WhisperPrecision::float32, options)
            .loadRecognizer(models + QLatin1Char('/') + name, name, ComputeUnits::cpuOnly));

    std::vector<ThresholdsInput> inputs {
        {QStringLiteral("silence 1 s"), std::vector<float>(kThresholdsRate, 0.0f), {}},
        {QStringLiteral("silence 3 s"), std::vector<float>(3 * kThresholdsRate, 0.0f), {}},
    };
    for (const double level : {-80.0, -70.0, -60.0, -50.0, -40.0})
        inputs.push_back({QStringLiteral("noise %1 dB").arg(level), thresholdsNoise(level, 2.0), {}});
    inputs.push_back({QStringLiteral("hum 50 Hz -40 dB"), thresholdsHum(-40.0, 2.0), {}});
    std::vector<SpeechRecordings::Recording> recordings = SpeechRecordings::librivox();
    for (const auto& card : SpeechRecordings::cards())
        recordings.push_back(card);
    for (const auto& recording : recordings) {
        std::vector<float> samples = SpeechRecordings::readSamples(recording.path);
        const QString base = QFileInfo(recording.path).baseName();
        inputs.push_back({base, samples, recording.reference});
        // The push above copied the samples at full level, so scaling in place here affects only
        // the second input. 0.0316 is about 10^(-30/20). Both versions carry the reference, so
        // each recording adds to the word pools twice.
        for (float& sample : samples)
            sample *= 0.0316f;
        inputs.push_back({base + QStringLiteral(" -30 dB"), samples, recording.reference});
    }

    std::printf("%-26s %9s %9s %9s  %s\n", "input", "loudest", "nospeech", "avglogp", "text");
    std::vector<float> right;
    std::vector<float> wrong;
    for (const ThresholdsInput& input : inputs) {
        const std::vector<float> samples = thresholdsLeadIn(input.samples);
        const WhisperTranscript transcript = recognizer->transcribe(samples, QStringLiteral("en"));
        const Recognition recognition = recognizer->decode(samples, QStringLiteral("en"));
        // The table shows the first window's verdict only, or a default one when there are no
        // windows.
        const WhisperWindowVerdict verdict
            = transcript.windows.empty() ? WhisperWindowVerdict {} : transcript.windows.front();
        std::printf("%-26s %9.1f %9.3f %9.3f  %s\n", qPrintable(input.name), whisperLoudestLevelDb(samples),
            verdict.noSpeechProbability, verdict.avgLogProb, qPrintable(recognition.text.left(60)));
        if (input.reference.isEmpty() || !recognition.tokenTimings)
            continue;
        QStringList hypothesis;
        std::vector<float> confidences;
        for (const TokenTiming& word : *recognition.tokenTimings) {
            // A timed word can yield several pieces, or none if it is all punctuation. Each piece
            // takes the word's confidence, which keeps the two lists the same length and lets one
            // index serve both below.
            for (const QString& piece : thresholdsWords(word.token)) {
                hypothesis.append(piece);
                confidences.push_back(word.confidence);
            }
        }
        const std::vector<bool> isRight = thresholdsRightWords(thresholdsWords(input.reference), hypothesis);
        for (size_t i = 0; i < confidences.size(); ++i)
            (isRight[i] ? right : wrong).push_back(confidences[i]);
    }

    // An empty pool gives 0 instead of dividing by zero.
    const auto mean = [](const std::vector<float>& values) {
        double sum = 0.0;
        for (const float value : values)
            sum += value;
        return values.empty() ? 0.0 : sum / double(values.size());
    };
    std::printf("\nwords right %zu (mean confidence %.3f), wrong %zu (mean %.3f)\n", right.size(), mean(right),
        wrong.size(), mean(wrong));
    std::printf("%9s %14s %14s\n", "threshold", "wrong flagged", "right flagged");
    for (const float threshold : {0.3f, 0.4f, 0.5f, 0.6f, 0.65f, 0.7f, 0.8f}) {
        // Percentage of a pool strictly below the threshold: 3 of 12 values give 25.0, and a
        // confidence equal to the threshold is not flagged. Raising the threshold can only raise
        // both columns or leave them, so the choice weighs wrong words caught against right words
        // flagged.
        const auto share = [threshold](const std::vector<float>& values) {
            const auto below
                = std::count_if(values.begin(), values.end(), [threshold](float v) { return v < threshold; });
            return values.empty() ? 0.0 : 100.0 * double(below) / double(values.size());
        };
        std::printf("%9.2f %13.1f%% %13.1f%%\n", threshold, share(wrong), share(right));
    }
    return 0;
}
