// The custom-word boost of one dictation over the real engine, with 0, 10 and 100 custom words,
// on the LibriVox recordings of pocketsphinx-testdata. Prints the first boost after an edit
// (it prepares the terms) and the mean of the later ones, in milliseconds.

#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/VocabularyBooster.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/VocabularySettingsKeys.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/PocketSphinxEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <random>

#include <sndfile.h>

namespace {

// Holds the arguments that boost() takes for one recording. main fills it once with the
// recognizer's output and then reuses it for every word count, so recognition time stays out of
// the boost figures.
struct Dictation
{
    QString transcript;
    std::vector<TokenTiming> tokens;
    std::vector<ConfidenceWord> words;
    std::vector<float> samples;
};

// Puts 6400 zero samples in front of the recording, so 16000 frames come back as 22400 samples. A
// file that cannot be opened gives the 6400 zeros alone rather than an error.
std::vector<float> padded(const QString& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    std::vector<float> samples(6400, 0.0f);
    if (!file)
        return samples;
    std::vector<float> recording(static_cast<size_t>(info.frames));
    sf_readf_float(file, recording.data(), info.frames);
    sf_close(file);
    samples.insert(samples.end(), recording.begin(), recording.end());
    return samples;
}

// Names first (some close to what the speaker says), then invented words that only
// letter-to-sound can pronounce.
QStringList customWords(int count)
{
    // These ten fixed words are the whole list for a count of 10. A count of 100 keeps them and
    // adds 90 invented ones, and a count of 0 is cut back to an empty list by mid() at the end.
    QStringList words {QStringLiteral("Dashwood"), QStringLiteral("Jon"), QStringLiteral("Marianne"),
        QStringLiteral("Elinor"), QStringLiteral("Norland"), QStringLiteral("Mirvane"), QStringLiteral("Kubernetes"),
        QStringLiteral("New York"), QStringLiteral("Willoughby"), QStringLiteral("Brandon")};
    // The fixed seed makes the invented words repeat from run to run, so timings of separate runs
    // can be compared.
    std::mt19937 random(11);
    static const QString letters = QStringLiteral("abcdefghijklmnoprstuvwz");
    while (words.size() < count) {
        QString word;
        // Both bounds are inclusive, which gives 4 to 9 letters here and is why the letter index
        // below stops at size minus one.
        const int length = std::uniform_int_distribution<int>(4, 9)(random);
        for (int i = 0; i < length; ++i)
            word.append(letters.at(std::uniform_int_distribution<int>(0, int(letters.size()) - 1)(random)));
        word[0] = word[0].toUpper();
        words.append(word);
    }
    return words.mid(0, count);
}

double milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir home;
    // Set before the engine is built, so that data paths looked up through this variable fall in
    // the temporary folder.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    PocketSphinxEngine engine;
    const auto recognizer = engine.loadRecognizer(engine.downloadModel(QStringLiteral("parakeet-tdt-0.6b-v2")),
        QStringLiteral("parakeet-tdt-0.6b-v2"), ComputeUnits::all);
    std::vector<Dictation> dictations;
    const QDir librivox(QStringLiteral("/usr/share/pocketsphinx/test/data/librivox"));
    // Sorting by name fixes which recording is dictations[0], the one the first-boost figure is
    // measured on.
    for (const QString& name : librivox.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name)) {
        Dictation dictation;
        dictation.samples = padded(librivox.filePath(name));
        const Recognition recognition = recognizer->decode(dictation.samples, QStringLiteral("en"));
        dictation.transcript = recognition.text;
        // A recognition without token timings gives an empty list, and the confidence words are
        // then derived from that empty list.
        dictation.tokens = recognition.tokenTimings.value_or(std::vector<TokenTiming> {});
        dictation.words = ParakeetTranscriber::confidenceWords(dictation.tokens);
        dictations.push_back(std::move(dictation));
    }
    // The code below reads dictations[0] and divides by the number of dictations, so neither may
    // be reached with an empty list.
    if (dictations.empty()) {
        std::fprintf(stderr, "pocketsphinx-testdata is not installed\n");
        return 1;
    }

    // Each count gets its own folder, defaults, store and booster, so no terms prepared for one
    // list carry over to the next.
    for (const int count : {0, 10, 100}) {
        QTemporaryDir folder;
        UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
        // Written before the store is built on these defaults, so the value is already there when
        // the store's constructor runs.
        defaults.setInteger(VocabularySettingsKeys::customWordsSeedVersion, 1);
        CustomVocabularyStore store(defaults);
        for (const QString& word : customWords(count))
            store.add(CustomWord::make(word));
        TaskScope tasks;
        VocabularyBooster booster(store, tasks, VocabularyBooster::engineLoader(engine));
        // Runs ahead of the first timestamp, so warming up counts in neither figure.
        booster.warmUpFully();

        const auto firstStart = std::chrono::steady_clock::now();
        booster.boost(dictations[0].transcript, dictations[0].tokens, dictations[0].samples, dictations[0].words);
        const double first = milliseconds(std::chrono::steady_clock::now() - firstStart);
        constexpr int rounds = 3;
        const auto start = std::chrono::steady_clock::now();
        // Three passes over all recordings, the first one included again. With 5 recordings that
        // is 15 boosts, so 900 ms in all would print as 60 ms per dictation.
        for (int round = 0; round < rounds; ++round) {
            for (const Dictation& dictation : dictations)
                booster.boost(dictation.transcript, dictation.tokens, dictation.samples, dictation.words);
        }
        const double mean
            = milliseconds(std::chrono::steady_clock::now() - start) / (rounds * double(dictations.size()));
        std::printf("%3d custom words: first boost %8.1f ms, then %8.1f ms per dictation\n", count, first, mean);
    }
    return 0;
}
