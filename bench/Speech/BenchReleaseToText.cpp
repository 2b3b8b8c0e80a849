// The dictation goals with the primary model (Whisper base unless MIRVANE_PARAKEET_VERSION says
// otherwise), in one run, over the transcriber as the application builds it (booster with the
// seeded custom word, second ear as the settings say):
//  - release → text with recognition while the user speaks, beside the decode after the release:
//    dictations of 1 to 60 s (the pocketsphinx-testdata recordings end to end) played into the
//    recorder in 100 ms blocks at the pace of speech, then the release: 0.25 s of tail, the stop,
//    the transcriber. Release → text is from the release to the transcriber's result; after the
//    release the same recording is transcribed whole, for the comparison of time and word errors
//    (those also with the numbers read as words, which Whisper writes either way);
//    each dictation once on idle cores and once with a busy-loop process on each core, started
//    here; the goal for a dictation that ends in a pause of at least 0.3 s is stricter;
//  - word errors of the final text on the dictation sentences (whisper-dictation.txt beside this
//    file, spoken by flite's slt voice), live and decoded whole, with the eval command's scoring;
//  - resident memory once idle with the primary model and the booster loaded; the seeding of the
//    engine's cache and the primary model's load, as at launch; the CPU the process used while
//    each dictation was spoken, in cores;
//  - the booster's cost after the release, today's (spotting the whole recording, then
//    rescoring) against what is left when it listened while the recording was made (spotting,
//    and aligning the spans of the utterances the recognizer closed and, every half second, of
//    the words it hears for now; the rest is aligned on both of the booster's decoders), for 1,
//    100 and 1,000 custom words.
// Each goal is printed with its row, met or not met; a release goal not met with what bounds it:
// the time of the guess that decoded the last words and how long before the stop it began (what
// it had not done by then is left after the release), or that no guess decoded them; loaded, also
// that guess's time against its idle time, and how long the threads waited for a core (run queue)
// from the release to the text.
//
// All of it on two cores, as the goal is set for machines of two cores.
//
//   bench_release_to_text [seconds[p] ...]   (default: 1 1p 3p 5 5p 10p 30 30p 60p; p: the
//                                            speech ends in a pause of 0.4 s before the release)

#include "ApplicationTranscriber.h"
#include "Audio/AudioRecorder.h"
#include "BusyCores.h"
#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/VocabularyBooster.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Eval/EvalWER.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "Platform/Speech/PocketSphinxTermAcoustics.h"
#include "ProcessCpuTime.h"
#include "RunQueue.h"
#include "TwoCores.h"
#include "support/ProcessMemory.h"
#include "support/SpeechRecordings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr size_t kBlock = 1600;
constexpr double kTailSeconds = 0.25;
constexpr double kReleaseGoalSeconds = 0.5;
// Without that much of a pause before the release.
constexpr double kReleaseGoalUnpausedSeconds = 0.9;
constexpr double kGoalPauseSeconds = 0.3;
constexpr size_t kPauseBeforeRelease = 6400;
// The level below which a window of 0.1 s is a pause (−40 dBFS RMS), as the recognizer's cuts judge.
constexpr double kPauseLevel = 327.0 / 32768.0;
constexpr int kLeadInSamples = 6400;

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// `text` with each numeral of one or two digits written as words ("8" → "eight"), for scoring the
// readings: Whisper writes the cards' numbers as digits or as words depending on the audio around
// them, and the scorer counts either against the other's spelling.
QString numeralsAsWords(const QString& text)
{
    static const QStringList ones {QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two"),
        QStringLiteral("three"), QStringLiteral("four"), QStringLiteral("five"), QStringLiteral("six"),
        QStringLiteral("seven"), QStringLiteral("eight"), QStringLiteral("nine"), QStringLiteral("ten"),
        QStringLiteral("eleven"), QStringLiteral("twelve"), QStringLiteral("thirteen"), QStringLiteral("fourteen"),
        QStringLiteral("fifteen"), QStringLiteral("sixteen"), QStringLiteral("seventeen"), QStringLiteral("eighteen"),
        QStringLiteral("nineteen")};
    static const QStringList tens {QString(), QString(), QStringLiteral("twenty"), QStringLiteral("thirty"),
        QStringLiteral("forty"), QStringLiteral("fifty"), QStringLiteral("sixty"), QStringLiteral("seventy"),
        QStringLiteral("eighty"), QStringLiteral("ninety")};
    static const QRegularExpression numeral(QStringLiteral("(?<![\\d.,:])\\b\\d{1,2}\\b(?![.,:]\\d)"));
    QString result;
    qsizetype copied = 0;
    for (QRegularExpressionMatchIterator it = numeral.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const int value = match.captured().toInt();
        result += text.mid(copied, match.capturedStart() - copied);
        result += value < 20 ? ones[value]
                             : tens[value / 10] + (value % 10 ? QLatin1Char(' ') + ones[value % 10] : QString());
        copied = match.capturedEnd();
    }
    return result + text.mid(copied);
}

// The quiet at the end of `samples`, in whole windows of 0.1 s below the pause level.
double trailingPause(const AudioSamples& samples)
{
    size_t quiet = 0;
    while (quiet + kBlock <= samples.size()) {
        double energy = 0;
        for (size_t i = samples.size() - quiet - kBlock; i < samples.size() - quiet; ++i)
            energy += double(samples[i]) * double(samples[i]);
        if (std::sqrt(energy / double(kBlock)) >= kPauseLevel)
            break;
        quiet += kBlock;
    }
    return double(quiet) / 16000.0;
}

struct Recording
{
    AudioSamples samples;
    QString reference;
};

// Whole recordings end to end, repeated as needed, until the dictation is `length` seconds long.
Recording dictation(const std::vector<Recording>& recordings, double length)
{
    Recording dictation;
    const size_t wanted = size_t(length * 16000);
    for (size_t i = 0; dictation.samples.size() < wanted; ++i) {
        // A short dictation starts with the short recordings.
        const Recording& next = recordings[(recordings.size() - 1 - i % recordings.size())];
        if (length < 3 && next.samples.size() > wanted + 16000)
            continue;
        dictation.samples.insert(dictation.samples.end(), next.samples.begin(), next.samples.end());
        dictation.reference += (dictation.reference.isEmpty() ? QString() : QStringLiteral(" ")) + next.reference;
    }
    return dictation;
}

// Custom words the dictionary knows, spread over it: names a user might keep.
QStringList dictionaryWords(int count)
{
    QFile file(PocketSphinxEngine::defaultSourceFolder() + QStringLiteral("/cmudict-en-us.dict"));
    QStringList all;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QByteArray word = line.left(line.indexOf(' '));
            if (word.size() >= 6 && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                all.append(QString::fromLatin1(word));
        }
    }
    QStringList words;
    const qsizetype step = std::max<qsizetype>(1, all.size() / std::max(1, count));
    for (qsizetype i = 0; i < all.size() && words.size() < count; i += step) {
        QString word = all[i];
        word[0] = word[0].toUpper();
        words.append(word);
    }
    return words;
}

struct Spoken
{
    AudioSamples samples;
    TranscriptionResult result;
    double releaseToText = 0;
    // CPU of the whole process while the dictation was spoken, in cores.
    double cores = 0;
    // From the release to the text, what the process's threads waited for a core, summed over them.
    double runQueueWait = 0;
};

// Plays `speech` into the recorder at its own pace, releases, and transcribes as the
// coordinator does: the tail, the stop, the transcriber.
Spoken speak(DictationRig& rig, const AudioSamples& speech)
{
    using namespace std::chrono;
    AudioRecorder::PendingStart pending = rig.recorder.startAsync();
    pending.started.get();
    const double cpuAtStart = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    const auto begin = steady_clock::now();
    size_t block = 0;
    for (size_t offset = 0; offset < speech.size(); offset += kBlock, ++block) {
        std::this_thread::sleep_until(begin + microseconds(int64_t(double(block + 1) * 1e5)));
        rig.capture.deliver(std::vector<float>(
            speech.begin() + long(offset), speech.begin() + long(std::min(offset + kBlock, speech.size()))));
    }
    Spoken spoken;
    spoken.cores = (cpuSeconds() - cpuAtStart) / seconds(timer);

    // The release. During the tail the microphone still hears the (silent) room.
    timer.restart();
    const auto released = steady_clock::now();
    const double waitedBefore = runQueueSeconds();
    Task<Spoken> pipeline = Task<Spoken>::start(rig.tasks, [&] {
        Spoken stopped;
        stopped.samples = rig.recorder.stop(kTailSeconds, pending.tag);
        stopped.result = rig.transcriber.transcribeHinted(stopped.samples, 16000);
        return stopped;
    });
    for (int tail = 1; rig.capture.isOpen(); ++tail) {
        std::this_thread::sleep_until(released + microseconds(int64_t(tail * 1e5)));
        rig.capture.deliver(std::vector<float>(kBlock, 0.0f));
    }
    const Spoken stopped = pipeline.wait();
    spoken.releaseToText = seconds(timer);
    spoken.runQueueWait = runQueueSeconds() - waitedBefore;
    spoken.samples = stopped.samples;
    spoken.result = stopped.result;
    return spoken;
}

// The bench's dictation sentences, each spoken by flite's slt voice; none without flite.
std::vector<Recording> spokenSentences(const QString& folder)
{
    std::vector<Recording> sentences;
    QFile file(QStringLiteral(MIRVANE_BENCH_SPEECH_DIR "/whisper-dictation.txt"));
    if (!file.open(QIODevice::ReadOnly) || QStandardPaths::findExecutable(QStringLiteral("flite")).isEmpty())
        return sentences;
    const QString wav = folder + QStringLiteral("/sentence.wav");
    for (const QString& text : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QProcess flite;
        flite.start(QStringLiteral("flite"),
            {QStringLiteral("-voice"), QStringLiteral("slt"), QStringLiteral("-t"), text, QStringLiteral("-o"), wav});
        if (flite.waitForFinished(-1) && flite.exitCode() == 0)
            sentences.push_back({SpeechRecordings::readSamples(wav), text});
    }
    return sentences;
}

const char* verdict(bool met)
{
    return met ? "met" : "not met";
}

struct Length
{
    double seconds = 0;
    // The speech ends in a pause of kPauseBeforeRelease.
    bool pause = false;
};

void benchDictations(const std::vector<Recording>& recordings, const std::vector<Length>& lengths, const QString& home)
{
    DictationRig rig(home + QStringLiteral("/defaults.json"));

    LogCapture log;
    const auto lastStageTimes = [&log] {
        const QStringList lines = log.lines().filter(QStringLiteral("stage times"));
        return lines.isEmpty() ? QString() : lines.last().section(QStringLiteral("— "), 1);
    };
    // What bounds a release from below: the guess that decoded the last words (its own time and
    // how long before the stop it began), or the last words decoded after the stop.
    // The guess that decoded the dictation's last words, as the stream logged it: how long it took
    // and how long before the stop it began.
    struct Guess
    {
        double took = 0;
        double before = 0;
    };
    const auto lastGuess = [&log]() -> std::optional<Guess> {
        static const QRegularExpression guessLine(
            QStringLiteral("a guess's, decoded in ([0-9.]+) s from ([0-9.]+) s before the finish"));
        const QStringList lines = log.lines().filter(QStringLiteral("the last words are a guess's"));
        const QRegularExpressionMatch match
            = lines.isEmpty() ? QRegularExpressionMatch() : guessLine.match(lines.last());
        if (!match.hasMatch())
            return std::nullopt;
        return Guess {match.captured(1).toDouble(), match.captured(2).toDouble()};
    };
    const auto releaseLimit = [](const char* label, const std::optional<Guess>& guess) {
        if (!guess)
            return QStringLiteral("    limit, %1: no guess; the last words are decoded after the stop\n")
                .arg(QLatin1String(label));
        return QStringLiteral(
            "    limit, %1: the guess that decoded the last words took %2 s, begun %3 s before the stop: "
            "release → text ≥ %4 s tail + %5 s\n")
            .arg(QLatin1String(label))
            .arg(guess->took, 0, 'f', 2)
            .arg(guess->before, 0, 'f', 2)
            .arg(kTailSeconds, 0, 'f', 2)
            .arg(std::max(0.0, guess->took - guess->before), 0, 'f', 2);
    };
    // Loaded, the same guess against its idle time, and what the threads waited for a core that
    // the busy loops held.
    const auto loadedLimit
        = [&](const std::optional<Guess>& idle, const std::optional<Guess>& loaded, const Spoken& crowded) {
              QString limit = releaseLimit("loaded", loaded);
              if (idle && loaded)
                  limit += QStringLiteral("      the guess loaded took %1× its idle %2 s;")
                               .arg(loaded->took / idle->took, 0, 'f', 2)
                               .arg(idle->took, 0, 'f', 2);
              else
                  limit += QStringLiteral("     ");
              return limit
                  + QStringLiteral(" from the release to the text the threads waited %1 s for a core\n")
                        .arg(crowded.runQueueWait, 0, 'f', 2);
          };
    // A first dictation after the start, not counted: what it costs once is the model's first use.
    {
        const Spoken warmUp = speak(rig, dictation(recordings, 3).samples);
        rig.transcriber.transcribeHinted(warmUp.samples, 16000);
    }
    const double idleMegabytes = ProcessMemory::residentMiB();

    std::printf(
        "release → text, the transcriber as the application builds it (%lld custom words), 100 ms blocks,\n"
        "idle, and loaded (a busy-loop process on each core); the whole decode after the release for comparison\n",
        static_cast<long long>(rig.store.snapshot().size()));
    std::printf("  %6s  %6s  %9s  %9s  %7s  %12s  %11s  %11s  %7s  %8s  %8s  %s\n", "speech", "pause", "idle", "loaded",
        "ratio", "whole, idle", "whole CPU", "loaded CPU", "ratio", "WER live", "WER whole", "goal");
    QStringList stageTimes;
    std::vector<double> speakingCores;
    struct Errors
    {
        qint64 live = 0;
        qint64 whole = 0;
        qint64 words = 0;
    };
    const auto score = [](Errors& errors, const QString& reference, const QString& live, const QString& whole) {
        const EvalWER::Score liveScore = EvalWER::score(reference, live);
        errors.live += liveScore.errors();
        errors.whole += EvalWER::score(reference, whole).errors();
        errors.words += liveScore.refWords;
        return liveScore;
    };
    const auto rate
        = [](qint64 errors, qint64 words) { return 100.0 * double(errors) / double(std::max<qint64>(1, words)); };
    // The whole recording decoded after the release: its text, time from the release and CPU.
    struct Whole
    {
        TranscriptionResult result;
        double afterRelease = 0;
        double cpu = 0;
    };
    const auto decodeWhole = [&](const AudioSamples& samples) {
        Whole whole;
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuSeconds();
        whole.result = rig.transcriber.transcribeHinted(samples, 16000);
        whole.cpu = cpuSeconds() - cpuBefore;
        whole.afterRelease = kTailSeconds + seconds(timer);
        return whole;
    };
    Errors readings;
    Errors readingsAsWords;
    bool releaseMet = true;
    bool loadedMet = true;
    bool cpuMet = true;
    for (const Length& length : lengths) {
        Recording speech = dictation(recordings, length.seconds);
        if (length.pause)
            speech.samples.insert(speech.samples.end(), kPauseBeforeRelease, 0.0f);
        const double pause = trailingPause(speech.samples);
        log.clear();
        const Spoken spoken = speak(rig, speech.samples);
        const QString liveStages = lastStageTimes();
        const std::optional<Guess> idleGuess = lastGuess();
        const Whole whole = decodeWhole(spoken.samples);
        const QString wholeStages = lastStageTimes();
        Spoken crowded;
        Whole crowdedWhole;
        std::optional<Guess> loadedGuess;
        int busy = 0;
        {
            const BusyCores cores;
            busy = cores.count();
            log.clear();
            crowded = speak(rig, speech.samples);
            loadedGuess = lastGuess();
            crowdedWhole = decodeWhole(crowded.samples);
        }
        Errors one;
        score(one, speech.reference, spoken.result.text, whole.result.text);
        score(readings, speech.reference, spoken.result.text, whole.result.text);
        score(
            readingsAsWords, speech.reference, numeralsAsWords(spoken.result.text), numeralsAsWords(whole.result.text));
        speakingCores.push_back(spoken.cores);
        const double goal
            = kTailSeconds + (pause >= kGoalPauseSeconds ? kReleaseGoalSeconds : kReleaseGoalUnpausedSeconds);
        const bool met = spoken.releaseToText <= goal;
        const bool loadedOk = crowded.releaseToText <= 2.0 * spoken.releaseToText;
        const bool cpuOk = crowdedWhole.cpu <= 1.3 * whole.cpu;
        releaseMet = releaseMet && met;
        loadedMet = loadedMet && loadedOk;
        cpuMet = cpuMet && cpuOk;
        std::printf("  %5.1f s  %4.1f s  %7.2f s  %7.2f s  %6.2f×  %10.2f s  %9.2f s  %9.2f s  %6.2f×  %7.1f%%  %7.1f%%"
                    "  ≤ %.2f s: %s; loaded ≤ 2×: %s; CPU ≤ 1.3×: %s (%d busy cores)\n",
            double(spoken.samples.size()) / 16000.0, pause, spoken.releaseToText, crowded.releaseToText,
            crowded.releaseToText / spoken.releaseToText, whole.afterRelease, whole.cpu, crowdedWhole.cpu,
            crowdedWhole.cpu / whole.cpu, rate(one.live, one.words), rate(one.whole, one.words), goal, verdict(met),
            verdict(loadedOk), verdict(cpuOk), busy);
        if (!met)
            std::printf("%s", qPrintable(releaseLimit("idle", idleGuess)));
        if (!loadedOk)
            std::printf("%s", qPrintable(loadedLimit(idleGuess, loadedGuess, crowded)));
        if (spoken.result.text != whole.result.text)
            std::printf(
                "    live:  %s\n    whole: %s\n", qPrintable(spoken.result.text), qPrintable(whole.result.text));
        if (crowded.result.text != spoken.result.text)
            std::printf("    loaded: %s\n", qPrintable(crowded.result.text));
        stageTimes.append(QStringLiteral("  %1 s%2: live %3; after release %4")
                              .arg(length.seconds)
                              .arg(length.pause ? QStringLiteral(" + pause") : QString(), liveStages, wholeStages));
    }
    std::printf("  readings: WER live %.1f%%, decoded whole %.1f%% over %lld words\n",
        rate(readings.live, readings.words), rate(readings.whole, readings.words), readings.words);
    std::printf("stage times after the release (the decode's remainder or whole decode, booster, second ear):\n%s\n\n",
        qPrintable(stageTimes.join(QLatin1Char('\n'))));

    Errors sentences;
    const std::vector<Recording> spokenScript = spokenSentences(home);
    for (const Recording& sentence : spokenScript) {
        const Spoken spoken = speak(rig, sentence.samples);
        const TranscriptionResult whole = rig.transcriber.transcribeHinted(spoken.samples, 16000);
        speakingCores.push_back(spoken.cores);
        if (score(sentences, sentence.reference, spoken.result.text, whole.text).errors() > 0)
            std::printf("  heard: %s\n", qPrintable(spoken.result.text));
        if (whole.text != spoken.result.text)
            std::printf("  whole: %s\n", qPrintable(whole.text));
    }

    const double cores = std::accumulate(speakingCores.begin(), speakingCores.end(), 0.0)
        / double(std::max<size_t>(1, speakingCores.size()));
    std::printf("goals (base, two cores):\n");
    std::printf("  %-52s %8s  %-10s %s\n", "release → text handed to the inserter, 1–60 s", "",
        QStringLiteral("≤ %1 s (%2 s without a pause)")
            .arg(kTailSeconds + kReleaseGoalSeconds)
            .arg(kTailSeconds + kReleaseGoalUnpausedSeconds)
            .toUtf8()
            .constData(),
        verdict(releaseMet));
    std::printf("  %-52s %8s  %-10s %s\n", "release → text loaded, against idle", "", "≤ 2×", verdict(loadedMet));
    const double liveOverWhole = rate(readings.live, readings.words) - rate(readings.whole, readings.words);
    const double liveOverWholeAsWords
        = rate(readingsAsWords.live, readingsAsWords.words) - rate(readingsAsWords.whole, readingsAsWords.words);
    std::printf("  %-52s %+6.1f pt  %-10s %s   (numbers read as words: %+.1f points, %s)\n",
        "word errors live against whole, readings", liveOverWhole, "≤ +0.3", verdict(liveOverWhole <= 0.3),
        liveOverWholeAsWords, verdict(liveOverWholeAsWords <= 0.3));
    std::printf(
        "  %-52s %8s  %-10s %s\n", "CPU of the whole decode loaded, against idle", "", "≤ 1.3×", verdict(cpuMet));
    if (spokenScript.empty()) {
        std::printf("  word errors of the final text, spoken dictation sentences: not measured (flite is missing)\n");
    } else {
        const double wer = rate(sentences.live, sentences.words);
        std::printf("  %-52s %7.1f%%  %-10s %s   (decoded whole %.1f%%, %lld words)\n",
            "word errors of the final text, spoken sentences", wer, "≤ 8%", verdict(wer <= 8.0),
            rate(sentences.whole, sentences.words), sentences.words);
    }
    std::printf("  %-52s %6.0f MB  %-10s %s\n", "idle resident memory, primary model and booster loaded", idleMegabytes,
        "≤ 350 MB", verdict(idleMegabytes <= 350.0));
    std::printf("  %-52s %6.2f s   %-10s %s\n", "launch → model ready from the seeded cache", rig.built.launchToReady,
        "≤ 2 s", verdict(rig.built.launchToReady <= 2.0));
    std::printf("  %-52s %6.2f     %-10s %s\n\n", "CPU while recording (cores, mean over the dictations)", cores,
        "≤ 1 core", verdict(cores <= 1.0));
}

void benchBooster(const std::vector<Recording>& recordings)
{
    PocketSphinxEngine engine;
    const QString modelName = QStringLiteral("parakeet-tdt-0.6b-v2");
    const std::shared_ptr<SpeechRecognizer> recognizer
        = engine.loadRecognizer(engine.downloadModel(modelName), modelName, ComputeUnits::cpuOnly);
    // The longest recording behind the lead-in, decoded once.
    AudioSamples padded(kLeadInSamples, 0.0f);
    const AudioSamples& longest
        = std::max_element(recordings.begin(), recordings.end(), [](const Recording& a, const Recording& b) {
              return a.samples.size() < b.samples.size();
          })->samples;
    padded.insert(padded.end(), longest.begin(), longest.end());
    const Recognition recognition = recognizer->decode(padded, QStringLiteral("en"));
    const std::vector<TokenTiming> tokens = recognition.tokenTimings.value_or(std::vector<TokenTiming> {});
    const std::vector<ConfidenceWord> words = ParakeetTranscriber::confidenceWords(tokens);

    std::printf("booster after the release, %.1f s recording, best of 3\n", double(padded.size()) / 16000.0);
    std::printf("  %6s  %10s  %10s  %6s  %10s  %6s  %s\n", "words", "today", "spotted", "ratio", "+aligned", "ratio",
        "same text");
    for (const int count : {1, 100, 1000}) {
        QTemporaryDir folder;
        UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
        CustomVocabularyStore store(defaults);
        // The seeded word first.
        for (const QString& word : dictionaryWords(count - int(store.snapshot().size())))
            store.add(CustomWord::make(word));
        TaskScope tasks;
        VocabularyBooster booster(store, tasks, VocabularyBooster::engineLoader(engine));
        booster.warmUpFully();
        // The first pass builds the terms, once per version of the words.
        const QString todayText = booster.boost(recognition.text, tokens, padded, words);
        double today = 1e9;
        double spottedOnly = 1e9;
        double listened = 1e9;
        QString spottedText;
        QString listenedText;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer timer;
            timer.start();
            booster.boost(recognition.text, tokens, padded, words);
            today = std::min(today, seconds(timer));
            for (const bool aligningAhead : {false, true}) {
                // Started with the recording and fed as it arrives beside the recognizer's stream,
                // as the live transcription feeds it: none of that is after the release. Without
                // the words the stream settled, the listening only spots.
                std::unique_ptr<TranscriptBooster::Listening> listening = booster.listen();
                if (!listening) {
                    std::printf("  the booster did not listen\n");
                    return;
                }
                const std::unique_ptr<RecognitionStream> stream = recognizer->startStream(QStringLiteral("en"));
                size_t wordsHandedOn = 0;
                for (size_t offset = 0, block = 1; offset < padded.size(); offset += kBlock, ++block) {
                    const std::span<const float> samples
                        = std::span(padded).subspan(offset, std::min(kBlock, padded.size() - offset));
                    stream->feed(samples);
                    listening->feed(samples);
                    // The settled words when there are more, and every half second the tentative.
                    const std::span<const TokenTiming> settled = stream->heardSoFar();
                    if (!aligningAhead || (settled.size() == wordsHandedOn && block % 5 != 0))
                        continue;
                    wordsHandedOn = settled.size();
                    listening->heardWords(stream->heardWithTentative(), settled.size());
                }
                stream->finish();
                timer.restart();
                listening->finish();
                const QString text = booster.boostHeard(recognition.text, tokens, padded, words, *listening);
                const double took = seconds(timer);
                if (aligningAhead) {
                    listened = std::min(listened, took);
                    listenedText = text;
                } else {
                    spottedOnly = std::min(spottedOnly, took);
                    spottedText = text;
                }
            }
        }
        std::printf("  %6lld  %8.0f ms  %8.0f ms  %5.1f%%  %8.0f ms  %5.1f%%  %s\n",
            static_cast<long long>(store.snapshot().size()), today * 1000, spottedOnly * 1000,
            100.0 * spottedOnly / today, listened * 1000, 100.0 * listened / today,
            listenedText == todayText && spottedText == todayText ? "yes" : "NO");
    }
    std::printf("  (goal: at most 10%%)\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (!keepToTwoCores())
        std::printf("(not on two cores: this machine gives fewer)\n");
    QCoreApplication app(argc, argv);
    std::vector<Length> lengths;
    for (int i = 1; i < argc; ++i)
        lengths.push_back({atof(argv[i]), QByteArray(argv[i]).endsWith('p')});
    if (lengths.empty())
        lengths = {
            {1, false}, {1, true}, {3, true}, {5, false}, {5, true}, {10, true}, {30, false}, {30, true}, {60, true}};
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());

    std::vector<Recording> recordings;
    for (const auto& set : {SpeechRecordings::librivox(), SpeechRecordings::cards()})
        for (const SpeechRecordings::Recording& recording : set)
            recordings.push_back({SpeechRecordings::readSamples(recording.path), recording.reference});
    if (recordings.empty()) {
        std::fprintf(stderr, "no recordings found (install pocketsphinx-testdata)\n");
        return 1;
    }
    benchDictations(recordings, lengths, home.path());
    benchBooster(recordings);
    return 0;
}
