// The PocketSphinx engine beside the command-line decoder (pocketsphinx_continuous) on the
// recordings of pocketsphinx-testdata, the LibriVox ones (3–7 s) and the playing cards (1–3.5 s),
// in one run:
//  - per profile (quick, standard, wide), both sides at the profile's beams on the same audio
//    (the transcriber's 0.4 s lead-in included): decode time, each side by its own timer (ours
//    around the decode call, the peer's the TOTAL wall times it logs), word errors, and how
//    many texts agree;
//  - the peak memory of each side, measured on a process of its own: the peer under
//    /usr/bin/time, and ours as this program started again to only load and decode;
//  - the transcriber bare (no booster, no second ear) and as the application builds it
//    (booster, second ear as the settings say, the seeded custom word);
//  - model load time, with and without the fetch into the engine's cache.
//
//   bench_speech [rounds]      (MIRVANE_PARAKEET_VERSION picks the transcriber's profile, as in the app)

#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/SecondEarTranscriber.h"
#include "Engine/Transcription/VocabularyBooster.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "PeerDecoder.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RuntimeSettings.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "Platform/Speech/SpeechProfile.h"
#include "support/SpeechRecordings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kLeadInSamples = 6400;

struct Recording
{
    QString name;
    QString reference;
    // The recording behind the lead-in, as the transcriber decodes it.
    std::vector<float> padded;
    // The same audio as a WAV file, for the peer.
    QString paddedPath;
    bool isShort = false;
    double seconds() const { return double(padded.size()) / 16000.0; }
};

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// Ours on a process of its own: this program, started again to load the profile and decode the
// files once.
double ourPeakMegabytes(const QString& modelName, const QStringList& wavs, const QString& folder)
{
    const QString timeReport = folder + QStringLiteral("/ours.time");
    QProcess process;
    process.setProgram(QStringLiteral("/usr/bin/time"));
    process.setArguments(QStringList {QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), timeReport,
                             QCoreApplication::applicationFilePath(), QStringLiteral("--decode-only"), modelName}
        + wavs);
    process.start();
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "the decode-only run failed\n");
        std::exit(1);
    }
    QFile report(timeReport);
    if (!report.open(QIODevice::ReadOnly))
        return 0;
    return report.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
}

int decodeOnly(const QString& modelName, const QStringList& wavs)
{
    PocketSphinxEngine engine;
    const std::shared_ptr<SpeechRecognizer> recognizer
        = engine.loadRecognizer(engine.downloadModel(modelName), modelName, ComputeUnits::cpuOnly);
    for (const QString& wav : wavs)
        recognizer->decode(SpeechRecordings::readSamples(wav), QStringLiteral("en"));
    return 0;
}

int words(const QString& text)
{
    return int(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

// Sums over one set of recordings.
struct Tally
{
    double audio = 0;
    double ours = 0;
    double peer = 0;
    int referenceWords = 0;
    int ourErrors = 0;
    int peerErrors = 0;
    int agreeing = 0;
    int count = 0;
};

void printTally(const char* label, const Tally& tally)
{
    std::printf("  %-6s %2d recordings, %5.1f s: RTF ours %.3f, peer %.3f (%+.1f%%); WER ours %.1f%%, peer %.1f%%; "
                "same text %d/%d\n",
        label, tally.count, tally.audio, tally.ours / tally.audio, tally.peer / tally.audio,
        (tally.ours / std::max(1e-9, tally.peer) - 1.0) * 100.0,
        100.0 * tally.ourErrors / std::max(1, tally.referenceWords),
        100.0 * tally.peerErrors / std::max(1, tally.referenceWords), tally.agreeing, tally.count);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--decode-only"))
        return decodeOnly(arguments.at(2), arguments.mid(3));
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

    std::vector<Recording> recordings;
    const auto add = [&](const std::vector<SpeechRecordings::Recording>& set, bool isShort) {
        for (const SpeechRecordings::Recording& recording : set) {
            Recording entry {QFileInfo(recording.path).completeBaseName(), recording.reference,
                std::vector<float>(kLeadInSamples, 0.0f), {}, isShort};
            const std::vector<float> samples = SpeechRecordings::readSamples(recording.path);
            entry.padded.insert(entry.padded.end(), samples.begin(), samples.end());
            entry.paddedPath = home.path() + QLatin1Char('/') + entry.name + QStringLiteral(".wav");
            PeerDecoder::writeWav(entry.paddedPath, entry.padded);
            recordings.push_back(std::move(entry));
        }
    };
    add(SpeechRecordings::librivox(), false);
    add(SpeechRecordings::cards(), true);
    if (recordings.empty()) {
        std::fprintf(stderr, "no recordings found (install pocketsphinx-testdata)\n");
        return 1;
    }
    QStringList wavs;
    for (const Recording& recording : recordings)
        wavs.append(recording.paddedPath);

    PocketSphinxEngine engine;
    QElapsedTimer timer;
    timer.start();
    const QString folder = engine.downloadModel(QStringLiteral("parakeet-tdt-0.6b-v2"));
    engine.loadRecognizer(folder, QStringLiteral("parakeet-tdt-0.6b-v2"), ComputeUnits::cpuOnly);
    const double firstLoad = seconds(timer);
    timer.restart();
    engine.loadRecognizer(folder, QStringLiteral("parakeet-tdt-0.6b-v2"), ComputeUnits::cpuOnly);
    const double cachedLoad = seconds(timer);

    std::printf("recordings: %zu (LibriVox 3–7 s, cards 1–3.5 s), each behind 0.4 s of silence; best of %d rounds\n",
        recordings.size(), rounds);
    std::printf("decode time: ours around the decode call, the peer's from its own log (search passes, wall)\n\n");

    const std::pair<const char*, const char*> profiles[]
        = {{"quick", "openai_whisper-tiny"}, {"standard", "parakeet-tdt-0.6b-v2"}, {"wide", "parakeet-tdt-0.6b-v3"}};
    for (const auto& [label, modelName] : profiles) {
        const SpeechProfile profile = *SpeechProfile::forModel(QString::fromLatin1(modelName));
        const std::shared_ptr<SpeechRecognizer> recognizer
            = engine.loadRecognizer(folder, QString::fromLatin1(modelName), ComputeUnits::cpuOnly);
        Tally sets[2];
        double peerPeak = 0;
        for (const Recording& recording : recordings) {
            Tally& tally = sets[recording.isShort ? 1 : 0];
            double oursBest = 1e9;
            double peerBest = 1e9;
            QString ourText;
            QString peerText;
            for (int round = 0; round < rounds; ++round) {
                timer.restart();
                ourText = recognizer->decode(recording.padded, QStringLiteral("en")).text;
                oursBest = std::min(oursBest, seconds(timer));
                const PeerDecoder::Run run = PeerDecoder::run(profile, recording.paddedPath, home.path());
                peerBest = std::min(peerBest, run.decodeSeconds);
                peerText = run.text;
                peerPeak = std::max(peerPeak, run.peakMegabytes);
            }
            tally.audio += recording.seconds();
            tally.ours += oursBest;
            tally.peer += peerBest;
            tally.referenceWords += words(recording.reference);
            tally.ourErrors += SpeechRecordings::wordErrors(recording.reference, ourText);
            tally.peerErrors += SpeechRecordings::wordErrors(recording.reference, peerText);
            tally.agreeing += SpeechRecordings::wordErrors(peerText, ourText) == 0 ? 1 : 0;
            ++tally.count;
        }
        std::printf("profile %s (beams %s/%s/%s, flat pass %s, max HMMs %d)\n", label,
            qPrintable(PeerDecoder::beamArgument(profile.beam)),
            qPrintable(PeerDecoder::beamArgument(profile.wordBeam)),
            qPrintable(PeerDecoder::beamArgument(profile.phoneBeam)), profile.flatPass ? "yes" : "no",
            profile.maxActiveHmms);
        printTally("long", sets[0]);
        printTally("short", sets[1]);
        std::printf("  peak memory: ours %.0f MB, peer %.0f MB (each its own process)\n\n",
            ourPeakMegabytes(QString::fromLatin1(modelName), wavs, home.path()), peerPeak);
    }

    // The transcriber as the coordinator calls it, whole recordings (nothing heard live).
    UserDefaults defaults(home.path() + QStringLiteral("/defaults.json"));
    CustomVocabularyStore store(defaults);
    const RuntimeSettings settings = RuntimeSettings::fromEnvironment();
    TaskScope tasks;
    ParakeetTranscriber bare(engine, store, tasks, nullptr, nullptr, settings);
    // The application's parts, built as its own constructor builds them; the booster's model
    // loaded first, as it is by a user's second dictation.
    auto booster = std::make_unique<VocabularyBooster>(store, tasks, VocabularyBooster::engineLoader(engine));
    booster->warmUpFully();
    ParakeetTranscriber asApplication(engine, store, tasks, std::move(booster),
        std::make_unique<SecondEarTranscriber>(engine, defaults, tasks, SecondEarTranscriber::defaultFolder(),
            SecondEarTranscriber::defaultBuildVersion(), settings),
        settings);
    bare.warmUpPrimary();
    asApplication.warmUpPrimary();
    std::printf("transcriber (%s), seeded custom words: %lld\n",
        qPrintable(ParakeetTranscriber::modelName(ParakeetTranscriber::modelVersion(settings.parakeetVersion))),
        static_cast<long long>(store.snapshot().size()));
    for (const auto& [label, transcriber] : {std::pair<const char*, ParakeetTranscriber*> {"bare", &bare},
             std::pair<const char*, ParakeetTranscriber*> {"as the app builds it", &asApplication}}) {
        Tally sets[2];
        for (const Recording& recording : recordings) {
            Tally& tally = sets[recording.isShort ? 1 : 0];
            const std::vector<float> samples(recording.padded.begin() + kLeadInSamples, recording.padded.end());
            double best = 1e9;
            QString text;
            for (int round = 0; round < rounds; ++round) {
                timer.restart();
                text = transcriber->transcribeStages(samples, 16000).finalText;
                best = std::min(best, seconds(timer));
            }
            tally.audio += recording.seconds();
            tally.ours += best;
            tally.referenceWords += words(recording.reference);
            tally.ourErrors += SpeechRecordings::wordErrors(recording.reference, text);
            ++tally.count;
        }
        for (int set = 0; set < 2; ++set)
            std::printf("  %-22s %-5s RTF %.3f, WER %.1f%%\n", label, set ? "short" : "long",
                sets[set].ours / sets[set].audio, 100.0 * sets[set].ourErrors / std::max(1, sets[set].referenceWords));
    }
    std::printf(
        "\nmodel load: %.2f s with the fetch into an empty cache, %.2f s from the cache\n", firstLoad, cachedLoad);
    return 0;
}
