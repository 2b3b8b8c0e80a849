// Speed of the Parakeet pass over the PocketSphinx engine beside the command-line decoder
// (pocketsphinx_continuous) on the LibriVox recordings of pocketsphinx-testdata, in one run:
// real-time factor, model load time and peak resident memory.
//
//   bench_speech [rounds]      (MIRVANE_PARAKEET_VERSION picks the profile, as in the app)

#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/PocketSphinxEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sndfile.h>
#include <sys/resource.h>

namespace {

const QString kRecordings = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox");

struct Recording
{
    QString path;
    QString reference;
    std::vector<float> samples;
    double seconds() const { return double(samples.size()) / 16000.0; }
};

std::vector<float> readSamples(const QString& path)
{
    SF_INFO info {};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> samples(static_cast<size_t>(info.frames));
    samples.resize(static_cast<size_t>(sf_readf_float(file, samples.data(), info.frames)));
    sf_close(file);
    return samples;
}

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

// "<s> words </s> (file-id)" lines, by file id.
QMap<QString, QString> references()
{
    QMap<QString, QString> texts;
    QFile file(kRecordings + QStringLiteral("/transcription"));
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        const qsizetype open = text.lastIndexOf(QStringLiteral(" ("));
        if (open > 0 && text.startsWith(QStringLiteral("<s> ")))
            texts.insert(text.mid(open + 2).chopped(1), text.mid(4, open - 4).remove(QStringLiteral(" </s>")));
    }
    return texts;
}

// Word-level edit distance.
int wordErrors(const QString& reference, const QString& hypothesis)
{
    const QStringList expected = reference.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList heard = hypothesis.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    std::vector<int> previous(heard.size() + 1);
    std::vector<int> current(heard.size() + 1);
    for (qsizetype j = 0; j <= heard.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= expected.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= heard.size(); ++j)
            current[j] = std::min(
                {previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (expected[i - 1] == heard[j - 1] ? 0 : 1)});
        std::swap(previous, current);
    }
    return previous[heard.size()];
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
    const QMap<QString, QString> texts = references();
    for (const QString& name : QDir(kRecordings).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name)) {
        const QString path = kRecordings + QLatin1Char('/') + name;
        recordings.push_back({path, texts.value(name.chopped(4)), readSamples(path)});
    }
    if (recordings.empty()) {
        std::fprintf(stderr, "no recordings in %s (install pocketsphinx-testdata)\n", qPrintable(kRecordings));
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
    ParakeetTranscriber transcriber(engine, store);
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
                oursErrors += wordErrors(recording.reference, text);
                commandLineErrors += wordErrors(recording.reference, run.text);
            }
        }
        oursBest = std::min(oursBest, ours);
        commandLineBest = std::min(commandLineBest, commandLine);
    }

    const double peakWithOneModel = peakMegabytes(RUSAGE_SELF);
    const qsizetype loads = log.lines().filter(QStringLiteral("Parakeet model ready.")).size();

    // A second transcriber over the same cache measures a load without the fetch.
    ParakeetTranscriber second(engine, store);
    timer.restart();
    second.warmUpPrimary();
    const double cachedLoad = seconds(timer);

    const double oursFactor = oursBest / audioSeconds;
    const double commandLineFactor = commandLineBest / audioSeconds;
    std::printf("recordings: %zu, %.2f s of audio, best of %d rounds\n", recordings.size(), audioSeconds, rounds);
    std::printf("profile: %s\n", qPrintable(ParakeetTranscriber::modelName(ParakeetTranscriber::modelVersion())));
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
