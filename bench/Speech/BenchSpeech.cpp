// Speed of the Parakeet pass over the PocketSphinx engine beside the command-line decoder
// (pocketsphinx_continuous) on the LibriVox recordings of pocketsphinx-testdata, in one run:
// real-time factor, model load time and peak resident memory.
//
//   bench_speech [rounds]      (MIRVANE_PARAKEET_VERSION picks the profile, as in the app)

#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RuntimeSettings.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "support/SpeechRecordings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sndfile.h>
#include <sys/resource.h>

namespace {

struct Recording
{
    QString path;
    QString reference;
    std::vector<float> samples;
    double seconds() const { return double(samples.size()) / 16000.0; }
};

void writeSilence(const QString& path, double seconds)
{
    SF_INFO info {};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    const std::vector<short> zeros(static_cast<size_t>(seconds * 16000), 0);
    sf_write_short(file, zeros.data(), sf_count_t(zeros.size()));
    sf_close(file);
}

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Run
{
    double seconds = 0;
    QString text;
};

// One run of the command-line decoder; its wall time, start-up and model load included.
Run runCommandLine(const QString& wav)
{
    const QString model = PocketSphinxEngine::defaultSourceFolder();
    QProcess process;
    process.setProgram(QStringLiteral("pocketsphinx_continuous"));
    process.setArguments({QStringLiteral("-infile"), wav, QStringLiteral("-hmm"), model + QStringLiteral("/en-us"),
        QStringLiteral("-lm"), model + QStringLiteral("/en-us.lm.bin"), QStringLiteral("-dict"),
        model + QStringLiteral("/cmudict-en-us.dict"), QStringLiteral("-logfn"), QStringLiteral("/dev/null"),
        QStringLiteral("-remove_silence"), QStringLiteral("no")});
    QElapsedTimer timer;
    timer.start();
    process.start();
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "pocketsphinx_continuous failed on %s\n", qPrintable(wav));
        std::exit(1);
    }
    const double elapsed = seconds(timer);
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    return {elapsed, QString::fromUtf8(lines.last())};
}

double peakMegabytes(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

    std::vector<Recording> recordings;
    for (const SpeechRecordings::Recording& recording : SpeechRecordings::librivox())
        recordings.push_back({recording.path, recording.reference, SpeechRecordings::readSamples(recording.path)});
    if (recordings.empty()) {
        std::fprintf(stderr, "no LibriVox recordings found (install pocketsphinx-testdata)\n");
        return 1;
    }
    double audioSeconds = 0;
    for (const Recording& recording : recordings)
        audioSeconds += recording.seconds();
    const QString silence = home.path() + QStringLiteral("/silence.wav");
    writeSilence(silence, 0.1);

    UserDefaults defaults(home.path() + QStringLiteral("/defaults.json"));
    CustomVocabularyStore store(defaults);
    PocketSphinxEngine engine;
    const RuntimeSettings settings = RuntimeSettings::fromEnvironment();
    TaskScope tasks;
    ParakeetTranscriber transcriber(engine, store, tasks, nullptr, nullptr, settings);
    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    transcriber.warmUpPrimary();
    const double firstLoad = seconds(timer);

    // The command line loads its model at every start; a run on 0.1 s of silence measures that.
    double commandLineStart = 1e9;
    for (int round = 0; round < rounds; ++round)
        commandLineStart = std::min(commandLineStart, runCommandLine(silence).seconds);

    double oursBest = 1e9;
    double commandLineBest = 1e9;
    int referenceWords = 0;
    int oursErrors = 0;
    int commandLineErrors = 0;
    for (int round = 0; round < rounds; ++round) {
        double ours = 0;
        double commandLine = 0;
        for (const Recording& recording : recordings) {
            timer.restart();
            const QString text = transcriber.transcribeStages(recording.samples, 16000).finalText;
            ours += seconds(timer);
            const Run run = runCommandLine(recording.path);
            commandLine += std::max(0.0, run.seconds - commandLineStart);
            if (round == 0) {
                referenceWords += int(recording.reference.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
                oursErrors += SpeechRecordings::wordErrors(recording.reference, text);
                commandLineErrors += SpeechRecordings::wordErrors(recording.reference, run.text);
            }
        }
        oursBest = std::min(oursBest, ours);
        commandLineBest = std::min(commandLineBest, commandLine);
    }

    const double peakWithOneModel = peakMegabytes(RUSAGE_SELF);
    const qsizetype loads = log.lines().filter(QStringLiteral("Parakeet model ready.")).size();

    // A second transcriber over the same cache measures a load without the fetch.
    ParakeetTranscriber second(engine, store, tasks, nullptr, nullptr, settings);
    timer.restart();
    second.warmUpPrimary();
    const double cachedLoad = seconds(timer);

    const double oursFactor = oursBest / audioSeconds;
    const double commandLineFactor = commandLineBest / audioSeconds;
    std::printf("recordings: %zu, %.2f s of audio, best of %d rounds\n", recordings.size(), audioSeconds, rounds);
    std::printf("profile: %s\n",
        qPrintable(ParakeetTranscriber::modelName(ParakeetTranscriber::modelVersion(settings.parakeetVersion))));
    std::printf("real-time factor, transcribeStages:        %.3f\n", oursFactor);
    std::printf("real-time factor, pocketsphinx_continuous: %.3f (start-up of %.2f s taken off each run)\n",
        commandLineFactor, commandLineStart);
    std::printf("relative: %+.1f%% (goal: at most +5%%)\n", (oursFactor / commandLineFactor - 1.0) * 100.0);
    std::printf("word error rate: %.1f%% here, %.1f%% on the command line\n",
        100.0 * oursErrors / std::max(1, referenceWords), 100.0 * commandLineErrors / std::max(1, referenceWords));
    std::printf(
        "model load: %.2f s with the fetch into an empty cache, %.2f s from the cache\n", firstLoad, cachedLoad);
    std::printf("model loads: %lld over %d passes\n", static_cast<long long>(loads), rounds * int(recordings.size()));
    std::printf(
        "peak resident memory: %.0f MB; command line: %.0f MB\n", peakWithOneModel, peakMegabytes(RUSAGE_CHILDREN));
    return 0;
}
