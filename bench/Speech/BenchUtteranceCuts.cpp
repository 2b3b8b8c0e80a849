// Word errors of the recognizer as it cuts a dictation into utterances, beside the command-line
// decoder (pocketsphinx_continuous) on the same audio as one utterance at the same beams, in one
// run, over:
//  - the pocketsphinx-testdata recordings end to end, as 30 and 60 s dictations;
//  - a written dictation script (dictation-script.txt beside this file: e-mails, notes,
//    reminders) spoken by flite's voices at two speaking rates, two paragraphs per dictation,
//    over the faint noise of a quiet room.
// Both sides decode the transcriber's 0.4 s lead-in and the recording. The dictations run on as
// many workers as the machine has cores, each with a recognizer of its own.
//
//   bench_utterance_cuts        (needs flite for the spoken script; without it only the recordings)

#include "PeerDecoder.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "Platform/Speech/SpeechProfile.h"
#include "support/SpeechRecordings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// At 16,000 samples a second, 6400 samples are 0.4 s.
constexpr int kLeadInSamples = 6400;
// Both sides hang on this one name: the recognizer is loaded by it and the peer's profile is
// looked up by it, which keeps their beams the same.
const QString kModelName = QStringLiteral("parakeet-tdt-0.6b-v2");
const QStringList kVoices {
    QStringLiteral("slt"), QStringLiteral("rms"), QStringLiteral("awb"), QStringLiteral("kal16")};
// flite's duration stretch: its own pace, and slower, as dictation often is.
const double kPaces[] {1.0, 1.25};
// A quiet room: about -60 dBFS.
constexpr float kRoomNoise = 0.001f;

// One piece of audio to decode, without the lead-in, which decode() adds. The source doubles as
// the key that groups dictations into a row of the table, so dictations meant to be summed
// together must carry the same text.
struct Dictation
{
    QString source;
    QString reference;
    std::vector<float> samples;
};

// Counts for one dictation, and in main also the running sums for a row and for the whole table.
// Errors are kept as counts, not rates, so that they can be added up.
struct Decoded
{
    int words = 0;
    int cutErrors = 0;
    int wholeErrors = 0;
    bool same = false;
};

std::vector<Dictation> recordingDictations()
{
    // Each recording read once, as its samples and reference.
    std::vector<std::pair<std::vector<float>, QString>> recordings;
    std::vector<SpeechRecordings::Recording> listed = SpeechRecordings::librivox();
    for (const SpeechRecordings::Recording& card : SpeechRecordings::cards())
        listed.push_back(card);
    for (const SpeechRecordings::Recording& recording : listed) {
        std::vector<float> samples = SpeechRecordings::readSamples(recording.path);
        // An empty recording would add reference words without audio, and a list of nothing but
        // empty ones would keep the filling loop below from ever ending.
        if (!samples.empty())
            recordings.emplace_back(std::move(samples), recording.reference);
    }
    std::vector<Dictation> dictations;
    if (recordings.empty())
        return dictations;
    // Both lengths start again from the first recording, so the 60 s dictation opens with the same
    // audio as the 30 s one.
    for (const double length : {30.0, 60.0}) {
        Dictation dictation {QStringLiteral("testdata recordings"), QString(), {}};
        // Whole recordings are appended until the target is reached, so no word is cut and the
        // result may run over: at 28 s of 30, a 5 s recording makes it 33 s. The index wraps
        // around, repeating the recordings when they are too few to fill the length.
        for (size_t i = 0; dictation.samples.size() < size_t(length * 16000); ++i) {
            const auto& [samples, reference] = recordings[i % recordings.size()];
            dictation.samples.insert(dictation.samples.end(), samples.begin(), samples.end());
            dictation.reference += QLatin1Char(' ') + reference;
        }
        dictations.push_back(std::move(dictation));
    }
    return dictations;
}

QStringList scriptParagraphs()
{
    // The folder is a string literal defined at build time and joined to the file name by the
    // compiler. Each non-empty line of the script is one paragraph; an unreadable script gives no
    // paragraphs and so no spoken dictations.
    QFile file(QStringLiteral(MIRVANE_BENCH_SPEECH_DIR "/dictation-script.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Speaks one paragraph through flite and returns its samples with the room noise added, or nothing
// if flite fails. Every call overwrites the same spoken.wav, so calls sharing a folder must not
// overlap; they run one after another before the workers start.
std::vector<float> spoken(const QString& text, const QString& voice, double pace, const QString& folder)
{
    const QString wav = folder + QStringLiteral("/spoken.wav");
    QProcess flite;
    flite.start(QStringLiteral("flite"),
        {QStringLiteral("-voice"), voice, QStringLiteral("--setf"), QStringLiteral("duration_stretch=%1").arg(pace),
            QStringLiteral("-t"), text, QStringLiteral("-o"), wav});
    if (!flite.waitForFinished(-1) || flite.exitCode() != 0)
        return {};
    std::vector<float> samples = SpeechRecordings::readSamples(wav);
    // Seeding from the sample count gives the same audio the same noise on every run, so error
    // counts can be compared between runs.
    std::mt19937 noise(uint32_t(samples.size()));
    std::normal_distribution<float> level(0.0f, kRoomNoise);
    for (float& sample : samples)
        sample += level(noise);
    return samples;
}

std::vector<Dictation> scriptDictations(const QString& folder)
{
    std::vector<Dictation> dictations;
    if (QStandardPaths::findExecutable(QStringLiteral("flite")).isEmpty()) {
        std::printf("(flite is not installed: the spoken script is left out)\n");
        return dictations;
    }
    const QStringList paragraphs = scriptParagraphs();
    for (const QString& voice : kVoices) {
        for (const double pace : kPaces) {
            // Paragraphs are taken in pairs that don't overlap, and an odd last one is left out:
            // five paragraphs give 0–1 and 2–3. Each pair is spoken once per voice and pace, here
            // 4 × 2 = 8 dictations.
            for (qsizetype first = 0; first + 1 < paragraphs.size(); first += 2) {
                Dictation dictation {QStringLiteral("flite %1, pace %2").arg(voice).arg(pace), QString(), {}};
                bool whole = true;
                for (const QString& paragraph : paragraphs.mid(first, 2)) {
                    const std::vector<float> samples = spoken(paragraph, voice, pace, folder);
                    // A paragraph flite could not speak would count its words as missed.
                    whole = whole && !samples.empty();
                    dictation.samples.insert(dictation.samples.end(), samples.begin(), samples.end());
                    dictation.reference += QLatin1Char(' ') + paragraph;
                }
                if (whole)
                    dictations.push_back(std::move(dictation));
            }
        }
    }
    return dictations;
}

// Decodes one dictation on both sides from the same padded samples and scores each against the
// reference. The WAV name is fixed, so each thread calling this needs its own folder.
Decoded decode(SpeechRecognizer& recognizer, const Dictation& dictation, const QString& folder)
{
    std::vector<float> padded(kLeadInSamples, 0.0f);
    padded.insert(padded.end(), dictation.samples.begin(), dictation.samples.end());
    const QString cut = recognizer.decode(padded, QStringLiteral("en")).text;
    const QString wav = folder + QStringLiteral("/dictation.wav");
    PeerDecoder::writeWav(wav, padded);
    // The profile is dereferenced directly, so kModelName must name a model that has one.
    const QString whole = PeerDecoder::run(*SpeechProfile::forModel(kModelName), wav, folder).text;
    Decoded decoded;
    decoded.words = int(dictation.reference.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    decoded.cutErrors = SpeechRecordings::wordErrors(dictation.reference, cut);
    decoded.wholeErrors = SpeechRecordings::wordErrors(dictation.reference, whole);
    // The peer's text stands in as the reference here, so this tells whether the two sides agree,
    // not whether either is right.
    decoded.same = SpeechRecordings::wordErrors(whole, cut) == 0;
    return decoded;
}

std::vector<Decoded> decodeAll(const std::vector<Dictation>& dictations, const QString& home)
{
    // Sized up front so that each worker writes only to the element of the dictation it took. That
    // needs no lock and keeps the results in the order of the dictations.
    std::vector<Decoded> decoded(dictations.size());
    std::atomic<size_t> next = 0;
    std::mutex loading;
    std::vector<std::thread> workers;
    // hardware_concurrency() may return 0 when the count is unknown; at least one worker must run
    // or nothing would be decoded.
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned worker = 0; worker < count; ++worker) {
        // The worker number is captured by value because the loop goes on changing it; what is
        // captured by reference outlives the threads, which are joined before the function
        // returns.
        workers.emplace_back([&, worker] {
            const QString folder = home + QStringLiteral("/worker-%1").arg(worker);
            QDir().mkpath(folder);
            PocketSphinxEngine engine;
            std::shared_ptr<SpeechRecognizer> recognizer;
            {
                // A decoder's start sets the library's one log file.
                std::lock_guard lock(loading);
                // All workers name the same models folder, so the lock also keeps their fetches
                // into it from overlapping.
                recognizer = engine.loadRecognizer(engine.downloadModel(kModelName, home + QStringLiteral("/models")),
                    kModelName, ComputeUnits::cpuOnly);
            }
            // The atomic increment hands each index to one worker, and a worker that finishes
            // early simply takes the next one, so long dictations don't hold up the rest.
            for (size_t index = next++; index < dictations.size(); index = next++)
                decoded[index] = decode(*recognizer, dictations[index], folder);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return decoded;
}

double percent(int errors, int words)
{
    return 100.0 * errors / std::max(1, words);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    std::vector<Dictation> dictations = recordingDictations();
    if (dictations.empty()) {
        std::fprintf(stderr, "no recordings found (install pocketsphinx-testdata)\n");
        return 1;
    }
    for (Dictation& dictation : scriptDictations(home.path()))
        dictations.push_back(std::move(dictation));
    const std::vector<Decoded> decoded = decodeAll(dictations, home.path());

    // Holds indices valid for both dictations and decoded, which run in parallel. The map sorts by
    // name, so the flite rows come before the testdata row.
    std::map<QString, std::vector<size_t>> bySource;
    for (size_t index = 0; index < dictations.size(); ++index)
        bySource[dictations[index].source].push_back(index);
    std::printf("word errors: utterances cut as the recognizer cuts them / one utterance (the command-line "
                "decoder)\n");
    std::printf("  %-24s  %10s  %6s  %8s  %8s  %s\n", "source", "dictations", "words", "cut", "one", "same text");
    Decoded total;
    int same = 0;
    for (const auto& [source, indices] : bySource) {
        Decoded sum;
        int sameHere = 0;
        double seconds = 0;
        for (const size_t index : indices) {
            sum.words += decoded[index].words;
            sum.cutErrors += decoded[index].cutErrors;
            sum.wholeErrors += decoded[index].wholeErrors;
            sameHere += decoded[index].same ? 1 : 0;
            seconds += double(dictations[index].samples.size()) / 16000.0;
        }
        std::printf("  %-24s  %4zu, %3.0f s  %6d  %7.1f%%  %7.1f%%  %d of %zu\n", qPrintable(source), indices.size(),
            seconds / double(indices.size()), sum.words, percent(sum.cutErrors, sum.words),
            percent(sum.wholeErrors, sum.words), sameHere, indices.size());
        // The last row is computed from summed counts, so sources weigh by their words: 10 errors
        // in 100 words and none in 300 make 2.5%, not the 5% that averaging the two rates would
        // give.
        total.words += sum.words;
        total.cutErrors += sum.cutErrors;
        total.wholeErrors += sum.wholeErrors;
        same += sameHere;
    }
    std::printf("  %-24s  %10zu  %6d  %7.1f%%  %7.1f%%  %d of %zu\n", "all", dictations.size(), total.words,
        percent(total.cutErrors, total.words), percent(total.wholeErrors, total.words), same, dictations.size());
    return 0;
}
