// How well the user's custom words come out of a dictation on our Whisper engine, and what the
// app's pipeline costs beside the plain pass (run-custom-word-bench.sh speaks the sentences and
// calls this program):
//   bench_custom_word_recall MODEL_FOLDER CUSTOM_WORDS REFERENCES
// CUSTOM_WORDS holds one custom word a line, the oldest first; REFERENCES lines
// "path<TAB>text" of 16 kHz mono WAV files: those named term-* say custom words, those named
// dictation-* are plain dictation. Each recording is decoded on the program's engine and
// MODEL_FOLDER's model: the plain pass (the recording alone, no prompt), and as the app decodes a
// dictation (the Parakeet pass with its lead-in, the glossary of the custom words its booster
// heard, and the PocketSphinx booster): live, as the recorder hands the recording over, once over
// a new installation's store (the seeded word only) and once over the custom words, and once more
// over the custom words decoded whole after the recording. Per variant — plain, the booster on
// the plain pass, the app with the seeded word, the app's live decode with the custom words before
// and after its booster, the app's whole decode before its booster — it prints the custom-word
// recall (a word counts when the text writes it exactly as its spelling), the word errors of the
// term sentences outside the custom words, and the word errors of the plain dictation; then the
// goals of the app as it runs (live, with its booster) against the plain pass: recall up, plain
// dictation not worse.

#include "Engine/Transcription/LiveTranscription.h"
#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/VocabularyBooster.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/VocabularySettingsKeys.h"
#include "Eval/EvalWER.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/SpeechEngineRouter.h"
#include "support/SpeechRecordings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <vector>

namespace {

enum Variant { plain, booster, seeded, prompt, both, whole, variantCount };
constexpr std::array<const char*, variantCount> kVariantNames {"plain", "booster", "seeded", "prompt", "both", "whole"};
// The recorder hands over shorter blocks; the stream judges pauses on the samples, whatever their blocks.
constexpr size_t kBlockSamples = 1600;

struct Recording
{
    QString path;
    QString reference;
    bool saysTerms = false;
    std::array<QString, variantCount> texts;
};

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    }
    return lines;
}

// Whole-word, letter case as written.
int occurrences(const QString& text, const QString& term)
{
    const QRegularExpression pattern(QStringLiteral("(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(term)
        + QStringLiteral("(?![\\p{L}\\p{N}])"));
    int count = 0;
    for (auto match = pattern.globalMatch(text); match.hasNext(); match.next())
        ++count;
    return count;
}

// Word errors outside the custom words: the alignment of the normalized texts, leaving out the
// edits of a reference word that belongs to a custom word and the insertions beside one.
struct OtherWords
{
    qint64 errors = 0;
    qint64 words = 0;
};

OtherWords otherWordErrors(const QString& reference, const QString& hypothesis, const QStringList& terms)
{
    const QStringList ref = EvalWER::normalize(reference);
    const QStringList hyp = EvalWER::normalize(hypothesis);
    std::vector<bool> isTerm(size_t(ref.size()), false);
    for (const QString& term : terms) {
        const QStringList words = EvalWER::normalize(term);
        for (qsizetype start = 0; !words.isEmpty() && start + words.size() <= ref.size(); ++start) {
            if (ref.mid(start, words.size()) == words)
                std::fill(isTerm.begin() + start, isTerm.begin() + start + words.size(), true);
        }
    }
    const size_t n = size_t(ref.size());
    const size_t m = size_t(hyp.size());
    std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1, 0));
    for (size_t i = 0; i <= n; ++i)
        cost[i][0] = int(i);
    for (size_t j = 0; j <= m; ++j)
        cost[0][j] = int(j);
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            const int diagonal = cost[i - 1][j - 1] + (ref[qsizetype(i - 1)] == hyp[qsizetype(j - 1)] ? 0 : 1);
            cost[i][j] = std::min({diagonal, cost[i - 1][j] + 1, cost[i][j - 1] + 1});
        }
    }
    OtherWords result;
    for (size_t i = 0; i < n; ++i)
        result.words += isTerm[i] ? 0 : 1;
    // Walks back; an insertion is beside a custom word when the reference word before or after
    // the gap is one.
    size_t i = n;
    size_t j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0
            && cost[i][j] == cost[i - 1][j - 1] + (ref[qsizetype(i - 1)] == hyp[qsizetype(j - 1)] ? 0 : 1)) {
            if (ref[qsizetype(i - 1)] != hyp[qsizetype(j - 1)] && !isTerm[i - 1])
                ++result.errors;
            --i;
            --j;
        } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
            if (!isTerm[i - 1])
                ++result.errors;
            --i;
        } else {
            const bool besideTerm = (i > 0 && isTerm[i - 1]) || (i < n && isTerm[i]);
            if (!besideTerm)
                ++result.errors;
            --j;
        }
    }
    return result;
}

// As the recorder hands a recording to the app, each block taken in before the next comes, as on
// a machine that keeps up.
ParakeetTranscriber::Stages liveStages(ParakeetTranscriber& app, const std::vector<float>& samples)
{
    const auto live = std::dynamic_pointer_cast<LiveTranscription>(app.recordingListener().lock());
    live->recordingBegan();
    for (size_t at = 0; at < samples.size(); at += kBlockSamples) {
        live->recordingHeard(std::span(samples).subspan(at, std::min(kBlockSamples, samples.size() - at)));
        live->settle();
    }
    live->recordingEnded(true);
    return app.transcribeStages(samples, kSpeechSampleRate);
}

double percent(qint64 part, qint64 whole)
{
    return whole > 0 ? 100.0 * double(part) / double(whole) : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: bench_custom_word_recall MODEL_FOLDER CUSTOM_WORDS REFERENCES\n");
        return 2;
    }
    const QStringList terms = readLines(arguments[1]);
    std::vector<Recording> recordings;
    for (const QString& line : readLines(arguments[2])) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 2)
            recordings.push_back(
                {fields[0], fields[1], QFileInfo(fields[0]).fileName().startsWith(QLatin1String("term-")), {}});
    }
    if (terms.isEmpty() || recordings.empty()) {
        std::fprintf(stderr, "no custom words or no recordings\n");
        return 1;
    }

    // The booster's model is copied into a cache of this run's own.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString model = arguments[0];
    // The app finds its model in the engine's cache, as it does once the shipped one is seeded.
    QDir().mkpath(SpeechEngine::cacheRoot());
    QFile::link(model, SpeechEngine::cacheRoot() + QLatin1Char('/') + QFileInfo(model).fileName());
    // A new installation's store, which seeds itself, and one of the custom words.
    QTemporaryDir folder;
    UserDefaults newDefaults(folder.path() + QStringLiteral("/new.json"));
    CustomVocabularyStore newStore(newDefaults);
    UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
    defaults.setInteger(VocabularySettingsKeys::customWordsSeedVersion, 1);
    CustomVocabularyStore store(defaults);
    for (const QString& term : terms)
        store.add(CustomWord::make(term));
    // The program's engine, so that the decode has its precision and options.
    SpeechEngineRouter engine(SpeechEngineRouter::Fallback::none);
    TaskScope tasks;
    const auto app = [&](CustomVocabularyStore& words, VocabularyBooster** kept) {
        auto vocabularyBooster
            = std::make_unique<VocabularyBooster>(words, tasks, VocabularyBooster::engineLoader(engine));
        vocabularyBooster->warmUpFully();
        if (kept)
            *kept = vocabularyBooster.get();
        auto transcriber = std::make_unique<ParakeetTranscriber>(engine, words, tasks, std::move(vocabularyBooster));
        transcriber->warmUpPrimary();
        return transcriber;
    };
    VocabularyBooster* vocabularyBooster = nullptr;
    const std::unique_ptr<ParakeetTranscriber> newApp = app(newStore, nullptr);
    const std::unique_ptr<ParakeetTranscriber> customApp = app(store, &vocabularyBooster);
    const auto recognizer = engine.loadRecognizer(model, QFileInfo(model).fileName(), ComputeUnits::all);

    QElapsedTimer timer;
    timer.start();
    std::array<double, 3> decodeSeconds {};
    for (Recording& recording : recordings) {
        const std::vector<float> samples = SpeechRecordings::readSamples(recording.path);
        if (samples.empty()) {
            std::fprintf(stderr, "%s: not a 16 kHz mono recording\n", qPrintable(recording.path));
            return 1;
        }
        QElapsedTimer decodeTimer;
        decodeTimer.start();
        const Recognition recognition = recognizer->decode(samples, QStringLiteral("en"));
        decodeSeconds[0] += double(decodeTimer.nsecsElapsed()) / 1e9;
        const std::vector<TokenTiming> tokens = recognition.tokenTimings.value_or(std::vector<TokenTiming> {});
        recording.texts[plain] = recognition.text.simplified();
        recording.texts[booster] = (tokens.empty() ? recognition.text
                                                   : vocabularyBooster->boost(recognition.text, tokens, samples,
                                                       ParakeetTranscriber::confidenceWords(tokens)))
                                       .simplified();
        decodeTimer.restart();
        recording.texts[seeded] = liveStages(*newApp, samples).boosted.simplified();
        decodeSeconds[1] += double(decodeTimer.nsecsElapsed()) / 1e9;
        decodeTimer.restart();
        const ParakeetTranscriber::Stages stages = liveStages(*customApp, samples);
        decodeSeconds[2] += double(decodeTimer.nsecsElapsed()) / 1e9;
        recording.texts[prompt] = stages.raw.simplified();
        recording.texts[both] = stages.boosted.simplified();
        recording.texts[whole] = customApp->transcribeStages(samples, kSpeechSampleRate).raw.simplified();
        std::printf(
            "%s\n  ref    : %s\n", qPrintable(QFileInfo(recording.path).fileName()), qPrintable(recording.reference));
        for (int variant = 0; variant < variantCount; ++variant)
            std::printf("  %-7s: %s\n", kVariantNames[size_t(variant)], qPrintable(recording.texts[size_t(variant)]));
        std::fflush(stdout);
    }

    std::printf("\n%zu recordings, %lld custom words, %.0f s; decode %.1f s plain, the app's live pass (fed as fast as "
                "it takes the audio in) %.1f s with the seeded word and %.1f s with the custom words\n",
        recordings.size(), static_cast<long long>(terms.size()), double(timer.elapsed()) / 1000.0, decodeSeconds[0],
        decodeSeconds[1], decodeSeconds[2]);
    std::printf("%-8s %16s %22s %22s\n", "variant", "custom recall", "WER other words", "WER plain dictation");
    struct Scores
    {
        qint64 said = 0;
        qint64 written = 0;
        OtherWords other;
        qint64 plainErrors = 0;
        qint64 plainWords = 0;

        double recall() const { return percent(written, said); }
        double dictationRate() const { return percent(plainErrors, plainWords); }
    };
    std::array<Scores, variantCount> scores;
    for (int variant = 0; variant < variantCount; ++variant) {
        Scores& score = scores[size_t(variant)];
        for (const Recording& recording : recordings) {
            const QString& text = recording.texts[size_t(variant)];
            if (recording.saysTerms) {
                for (const QString& term : terms) {
                    const int inReference = occurrences(recording.reference, term);
                    score.said += inReference;
                    score.written += std::min(inReference, occurrences(text, term));
                }
                const OtherWords scored = otherWordErrors(recording.reference, text, terms);
                score.other.errors += scored.errors;
                score.other.words += scored.words;
            } else {
                const EvalWER::Score plainScore = EvalWER::score(recording.reference, text);
                score.plainErrors += plainScore.errors();
                score.plainWords += plainScore.refWords;
            }
        }
        std::printf("%-8s %6.1f%% (%3lld/%3lld) %8.2f%% (%4lld/%4lld) %8.2f%% (%4lld/%4lld)\n",
            kVariantNames[size_t(variant)], score.recall(), static_cast<long long>(score.written),
            static_cast<long long>(score.said), percent(score.other.errors, score.other.words),
            static_cast<long long>(score.other.errors), static_cast<long long>(score.other.words),
            score.dictationRate(), static_cast<long long>(score.plainErrors), static_cast<long long>(score.plainWords));
    }
    // The app as it runs (live, glossary and booster) against the plain pass.
    const Scores& pipeline = scores[both];
    const Scores& alone = scores[plain];
    const auto verdict = [](bool met) { return met ? "met" : "not met"; };
    std::printf("goals, the app (both) against the plain pass:\n");
    std::printf("  custom-word recall up: %.1f%% against %.1f%%: %s\n", pipeline.recall(), alone.recall(),
        verdict(pipeline.recall() > alone.recall()));
    std::printf("  plain dictation not worse: %.2f%% against %.2f%%: %s\n", pipeline.dictationRate(),
        alone.dictationRate(), verdict(pipeline.plainErrors <= alone.plainErrors));
    return 0;
}
