// Our Whisper engine beside faster-whisper (run-whisper-bench.sh runs both and calls this program
// twice):
//   bench_whisper decode MODEL_FOLDER float32|int8 BEAM THREADS OUT WAV...
//     loads the model on the engine's compute pool of THREADS threads, decodes each 16 kHz mono WAV
//     file (English, timestamps decoded, word timings, the temperature fallback) and writes the
//     result file whisper-peer.py writes too: load time, per file the decode time and text, and
//     this process's peak resident memory (VmHWM). BENCH_REDUCED_CONTEXT=1 or 0 in the environment
//     turns the reduced encoder context on or off (otherwise the engine's default); BENCH_WINDOWS=1
//     writes before each file line one line per 30 s window: "window", the path, its first frame,
//     frames, advance, temperature, average log-probability, no-speech probability, whether it was
//     taken for silence, and its text; BENCH_WORDS=1 one line per word: "word", the path, its start
//     and end in seconds, and its text.
//   bench_whisper report REFERENCES RESULTS_FOLDER
//     scores both sides' texts against REFERENCES (lines "path<TAB>text") with the eval command's
//     word error rate, and prints per precision × beam and per length (the short recordings, the
//     60 s ones named long60-…, the 180 s ones named long180-…): word errors of each, decode time
//     ours/peer, peak memory and load time of each, and our int8 time over our fp32, beside the
//     goals; under a long-recording row whose word errors miss, when the files hold the windows
//     (BENCH_WINDOWS=1), each recording's windows on both sides and the errors each one accounts
//     for. RESULTS_FOLDER holds ours-<precision>-beam<N>.tsv and peer-<precision>-beam<N>.tsv.

#include "Eval/EvalWER.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperEngine.h"
#include "Platform/Speech/Whisper/WhisperRecognizer.h"
#include "Platform/Speech/Whisper/WhisperTokenizer.h"
#include "support/ProcessMemory.h"
#include "support/SpeechRecordings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

namespace {

constexpr double kWhisperBenchWerSlack = 0.005;
constexpr double kWhisperBenchInt8Goal = 0.6;
// Mel frames two windows' seeks may differ by and still hear the same audio: the word timings that
// place a seek move it by a step or two between precisions.
constexpr int kWhisperBenchSeekSlack = 10;

double elapsedSeconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

QString oneLine(const QString& text)
{
    return text.simplified();
}

int decodeFiles(const QStringList& arguments)
{
    if (arguments.size() < 6) {
        std::fprintf(stderr, "usage: bench_whisper decode MODEL_FOLDER float32|int8 BEAM THREADS OUT WAV...\n");
        return 2;
    }
    const QString folder = arguments[0];
    const WhisperPrecision precision
        = arguments[1] == QLatin1String("int8") ? WhisperPrecision::int8 : WhisperPrecision::float32;
    WhisperDecodingOptions options;
    options.beamSize = arguments[2].toInt();
    const QByteArray reducedContext = qgetenv("BENCH_REDUCED_CONTEXT");
    if (!reducedContext.isEmpty())
        options.reducedContext = reducedContext == "1";
    WhisperComputePool::setThreads(arguments[3].toInt());
    const QString out = arguments[4];
    const QStringList wavs = arguments.mid(5);

    std::vector<std::vector<float>> recordings;
    for (const QString& wav : wavs) {
        recordings.push_back(SpeechRecordings::readSamples(wav));
        if (recordings.back().empty()) {
            std::fprintf(stderr, "%s: not a 16 kHz mono recording\n", qPrintable(wav));
            return 1;
        }
    }

    WhisperEngine engine(precision, options);
    QElapsedTimer timer;
    timer.start();
    const auto recognizer = engine.loadRecognizer(folder, QFileInfo(folder).fileName(), ComputeUnits::cpuOnly);
    const double loadSeconds = elapsedSeconds(timer);

    // The first decode warms the caches up, as the peer's does.
    const std::vector<float>& first = recordings.front();
    recognizer->decode(std::span(first).first(std::min<size_t>(first.size(), 16000)), QStringLiteral("en"));

    QFile result(out);
    if (!result.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    QTextStream stream(&result);
    stream << "load\t" << QString::number(loadSeconds, 'f', 4) << '\n';
    const auto whisper = std::dynamic_pointer_cast<WhisperRecognizer>(recognizer);
    const bool windowLines = qgetenv("BENCH_WINDOWS") == "1" && whisper;
    const bool wordLines = qgetenv("BENCH_WORDS") == "1" && whisper;
    const std::optional<WhisperTokenizer> tokenizer
        = windowLines ? std::optional(WhisperTokenizer::load(folder)) : std::nullopt;
    for (qsizetype i = 0; i < wavs.size(); ++i) {
        timer.restart();
        QString text;
        if (windowLines || wordLines) {
            const WhisperTranscript transcript = whisper->transcribe(recordings[size_t(i)], QStringLiteral("en"));
            text = oneLine(whisper->recognition(transcript).text);
            if (wordLines) {
                for (const WhisperWord& word : transcript.words)
                    stream << "word\t" << wavs[i] << '\t' << QString::number(word.start, 'f', 2) << '\t'
                           << QString::number(word.end, 'f', 2) << '\t' << oneLine(word.text) << '\n';
            }
            std::size_t textBegin = 0;
            for (const WhisperWindowVerdict& window : transcript.windows) {
                if (!windowLines)
                    break;
                const std::span<const int> tokens(transcript.textTokens.data() + textBegin, window.textEnd - textBegin);
                stream << "window\t" << wavs[i] << '\t' << window.seek << '\t' << window.frames << '\t'
                       << window.advance << '\t' << QString::number(window.temperature, 'f', 1) << '\t'
                       << QString::number(window.avgLogProb, 'f', 3) << '\t'
                       << QString::number(window.noSpeechProbability, 'f', 3) << '\t' << int(window.silence) << '\t'
                       << oneLine(tokenizer->text(tokens)) << '\n';
                textBegin = window.textEnd;
            }
        } else {
            text = oneLine(recognizer->decode(recordings[size_t(i)], QStringLiteral("en")).text);
        }
        const double seconds = elapsedSeconds(timer);
        stream << "file\t" << wavs[i] << '\t' << QString::number(seconds, 'f', 4) << '\t' << text << '\n';
        stream.flush();
        std::printf("%7.3f s  %s: %s\n", seconds, qPrintable(QFileInfo(wavs[i]).fileName()), qPrintable(text));
        std::fflush(stdout);
    }
    stream << "peak\t" << QString::number(ProcessMemory::peakResidentMiB(), 'f', 1) << '\n';
    return 0;
}

// One 30 s window of a long recording as a result file tells it: ours from its window lines, the
// peer's from its segment lines, the segments of one seek taken together (a window the peer took
// for silence leaves none).
struct BenchWindow
{
    int seek = 0;
    double temperature = 0;
    double avgLogProb = 0;
    double noSpeechProbability = 0;
    bool silence = false;
    QString text;
};

struct DecodeRun
{
    double loadSeconds = 0;
    double peakMegabytes = 0;
    std::map<QString, std::pair<double, QString>> files; // path → (seconds, text)
    std::map<QString, std::vector<BenchWindow>> windows;
};

std::optional<DecodeRun> readRun(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    DecodeRun run;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields[0] == QLatin1String("load") && fields.size() > 1)
            run.loadSeconds = fields[1].toDouble();
        else if (fields[0] == QLatin1String("peak") && fields.size() > 1)
            run.peakMegabytes = fields[1].toDouble();
        else if (fields[0] == QLatin1String("file") && fields.size() > 2)
            run.files[fields[1]] = {fields[2].toDouble(), fields.value(3)};
        else if (fields[0] == QLatin1String("window") && fields.size() > 8)
            run.windows[fields[1]].push_back({fields[2].toInt(), fields[5].toDouble(), fields[6].toDouble(),
                fields[7].toDouble(), fields[8] == QLatin1String("1"), fields.value(9)});
        else if (fields[0] == QLatin1String("segment") && fields.size() > 7) {
            std::vector<BenchWindow>& windows = run.windows[fields[1]];
            const int seek = fields[2].toInt();
            if (!windows.empty() && windows.back().seek == seek)
                windows.back().text += QLatin1Char(' ') + fields.value(8);
            else
                windows.push_back(
                    {seek, fields[5].toDouble(), fields[6].toDouble(), fields[7].toDouble(), false, fields.value(8)});
        }
    }
    return run;
}

struct RunTotals
{
    qint64 errors = 0;
    qint64 words = 0;
    double seconds = 0;
    double rate() const { return words > 0 ? double(errors) / double(words) : 0; }
};

// The recordings of one length: the joined ones by their names, the rest short.
enum class BenchLength { short_, oneMinute, threeMinutes };

BenchLength lengthOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    if (name.startsWith(QLatin1String("long60-")))
        return BenchLength::oneMinute;
    if (name.startsWith(QLatin1String("long180-")))
        return BenchLength::threeMinutes;
    return BenchLength::short_;
}

const char* lengthName(BenchLength length)
{
    switch (length) {
    case BenchLength::short_:
        return "short";
    case BenchLength::oneMinute:
        return "60 s";
    case BenchLength::threeMinutes:
        return "180 s";
    }
    return "";
}

// Over the recordings of `length` (all of them without one) whose path holds `group`.
RunTotals totalsOf(const DecodeRun& run, const std::map<QString, QString>& references,
    std::optional<BenchLength> length, const QString& group = {})
{
    RunTotals totals;
    for (const auto& [path, reference] : references) {
        if ((length && lengthOf(path) != *length) || (!group.isEmpty() && !path.contains(group)))
            continue;
        const auto found = run.files.find(path);
        const QString text = found == run.files.end() ? QString() : found->second.second;
        const EvalWER::Score score = EvalWER::score(reference, text);
        totals.errors += score.errors();
        totals.words += score.refWords;
        if (found != run.files.end())
            totals.seconds += found->second.first;
    }
    return totals;
}

QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("MISSED");
}

// The places where two texts' normalized words part, each with a word of context on either side.
QStringList wordDifferences(const QString& ours, const QString& peer)
{
    const QStringList a = EvalWER::normalize(ours);
    const QStringList b = EvalWER::normalize(peer);
    // common[i][j]: the longest common subsequence of a[i…] and b[j…].
    std::vector<std::vector<int>> common(size_t(a.size()) + 1, std::vector<int>(size_t(b.size()) + 1, 0));
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            common[size_t(i)][size_t(j)] = a[i] == b[j]
                ? common[size_t(i) + 1][size_t(j) + 1] + 1
                : std::max(common[size_t(i) + 1][size_t(j)], common[size_t(i)][size_t(j) + 1]);
    QStringList places;
    qsizetype i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            ++i;
            ++j;
            continue;
        }
        const qsizetype fromA = i, fromB = j;
        while ((i < a.size() || j < b.size()) && !(i < a.size() && j < b.size() && a[i] == b[j])) {
            if (j == b.size() || (i < a.size() && common[size_t(i) + 1][size_t(j)] >= common[size_t(i)][size_t(j) + 1]))
                ++i;
            else
                ++j;
        }
        const QString before = fromA > 0 ? a[fromA - 1] + QLatin1Char(' ') : QString();
        const QString after = i < a.size() ? QLatin1Char(' ') + a[i] : QString();
        places.append(QStringLiteral("%1[ours: %2 | peer: %3]%4")
                          .arg(before, a.mid(fromA, i - fromA).join(QLatin1Char(' ')),
                              b.mid(fromB, j - fromB).join(QLatin1Char(' ')), after));
    }
    return places;
}

// Where a long recording's word errors part from the peer's, window by window: each of our windows
// beside the peer's at the same seek, with both sides' temperature, average log-probability and
// no-speech probability, and the errors ours would lose with the peer's text in that one window. The
// walk stops at the first window the two decide differently (seek, temperature, silence): the windows
// after it hear other audio.
void printWindows(const QString& path, const QString& reference, const std::vector<BenchWindow>& ours,
    const std::vector<BenchWindow>& peer)
{
    const auto joined = [](const std::vector<BenchWindow>& windows, std::size_t replaced, const QString& text) {
        QStringList texts;
        for (std::size_t i = 0; i < windows.size(); ++i)
            texts.append(i == replaced ? text : windows[i].text);
        return texts.join(QLatin1Char(' '));
    };
    const qint64 errors = EvalWER::score(reference, joined(ours, ours.size(), {})).errors();
    std::printf("%-13s   %s, window by window (seek, temperature, log-prob, no-speech: ours/peer; errors "
                "ours loses with the peer's text there; where the texts part):\n",
        "", qPrintable(QFileInfo(path).fileName()));
    const auto seconds = [](int seek) { return double(seek) / 100.0; };
    std::size_t next = 0;
    qint64 explained = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const BenchWindow& o = ours[i];
        const BenchWindow* p = next < peer.size() ? &peer[next] : nullptr;
        const bool sameSeek = p && std::abs(p->seek - o.seek) <= kWhisperBenchSeekSlack;
        if (o.silence && !sameSeek) {
            std::printf("%-13s     %6.2f s  silence on both sides (no-speech %.3f, log-prob %.3f)\n", "",
                seconds(o.seek), o.noSpeechProbability, o.avgLogProb);
            continue;
        }
        if (!sameSeek || o.silence || o.temperature != p->temperature) {
            const QString theirs = p ? QStringLiteral("at %1 s, temperature %2, log-prob %3, no-speech %4")
                                           .arg(seconds(p->seek), 0, 'f', 2)
                                           .arg(p->temperature, 0, 'f', 1)
                                           .arg(p->avgLogProb, 0, 'f', 3)
                                           .arg(p->noSpeechProbability, 0, 'f', 3)
                                     : QStringLiteral("none");
            std::printf("%-13s     %6.2f s  the walks part: ours %stemperature %.1f, log-prob %.3f, no-speech %.3f; "
                        "the peer's next window %s\n",
                "", seconds(o.seek), o.silence ? "silence, " : "", o.temperature, o.avgLogProb, o.noSpeechProbability,
                qPrintable(theirs));
            return;
        }
        const qint64 lost = errors - EvalWER::score(reference, joined(ours, i, p->text)).errors();
        explained += lost;
        std::printf("%-13s     %6.2f/%-6.2f s  %.1f/%.1f  %.3f/%.3f  %.3f/%.3f  %+lld  %s\n", "", seconds(o.seek),
            seconds(p->seek), o.temperature, p->temperature, o.avgLogProb, p->avgLogProb, o.noSpeechProbability,
            p->noSpeechProbability, static_cast<long long>(lost),
            qPrintable(wordDifferences(o.text, p->text).join(QStringLiteral("; "))));
        ++next;
    }
    if (next < peer.size())
        std::printf("%-13s     the peer decoded %zu window(s) more, from %.2f s\n", "", peer.size() - next,
            seconds(peer[next].seek));
    else
        std::printf("%-13s     the windows line up: %+lld errors of the recording's %+lld lie in the words "
                    "chosen inside them\n",
            "", static_cast<long long>(explained),
            static_cast<long long>(errors - EvalWER::score(reference, joined(peer, peer.size(), {})).errors()));
}

int report(const QStringList& arguments)
{
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: bench_whisper report REFERENCES RESULTS_FOLDER\n");
        return 2;
    }
    QFile referenceFile(arguments[0]);
    if (!referenceFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arguments[0]));
        return 1;
    }
    std::map<QString, QString> references;
    for (const QString& line :
        QString::fromUtf8(referenceFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            references[line.left(tab)] = line.mid(tab + 1);
    }
    const QString folder = arguments[1];
    const QStringList precisions {QStringLiteral("float32"), QStringLiteral("int8")};
    const QList<int> beams {1, 5};

    std::map<QString, DecodeRun> runs;
    for (const QString& precision : precisions) {
        for (const int beam : beams) {
            for (const QString& side : {QStringLiteral("ours"), QStringLiteral("peer")}) {
                const QString name = QStringLiteral("%1-%2-beam%3").arg(side, precision).arg(beam);
                if (auto run = readRun(folder + QLatin1Char('/') + name + QStringLiteral(".tsv")))
                    runs[name] = *run;
            }
        }
    }

    std::printf("\n%zu recordings, %s\n", references.size(), qPrintable(folder));
    std::printf("%-13s %-6s %8s %8s %7s %9s  %s\n", "row", "length", "WER ours", "WER peer", "Δ pts", "time o/p",
        "WER within 0.5 pts; time ≤ 1.0x");
    for (const QString& precision : precisions) {
        for (const int beam : beams) {
            const QString row = QStringLiteral("%1-beam%2").arg(precision).arg(beam);
            const auto ours = runs.find(QStringLiteral("ours-") + row);
            const auto peer = runs.find(QStringLiteral("peer-") + row);
            if (ours == runs.end() || peer == runs.end()) {
                std::printf("%-13s (no result of %s)\n", qPrintable(row), ours == runs.end() ? "ours" : "the peer");
                continue;
            }
            for (const BenchLength length : {BenchLength::short_, BenchLength::oneMinute, BenchLength::threeMinutes}) {
                const RunTotals o = totalsOf(ours->second, references, length);
                const RunTotals p = totalsOf(peer->second, references, length);
                if (o.words == 0)
                    continue;
                std::printf("%-13s %-6s %7.2f%% %7.2f%% %+7.2f %8.2fx  %s; %s\n", qPrintable(row), lengthName(length),
                    100 * o.rate(), 100 * p.rate(), 100 * (o.rate() - p.rate()), o.seconds / p.seconds,
                    qPrintable(verdict(o.rate() <= p.rate() + kWhisperBenchWerSlack)),
                    qPrintable(verdict(o.seconds <= p.seconds)));
                if (length != BenchLength::short_) {
                    if (o.rate() <= p.rate() + kWhisperBenchWerSlack)
                        continue;
                    for (const auto& [path, reference] : references) {
                        const auto ourWindows = ours->second.windows.find(path);
                        const auto peerWindows = peer->second.windows.find(path);
                        if (lengthOf(path) != length)
                            continue;
                        if (ourWindows == ours->second.windows.end() || peerWindows == peer->second.windows.end())
                            std::printf("%-13s   %s: BENCH_WINDOWS=1 shows its windows\n", "",
                                qPrintable(QFileInfo(path).fileName()));
                        else
                            printWindows(path, reference, ourWindows->second, peerWindows->second);
                    }
                    continue;
                }
                for (const QString& group : {QStringLiteral("/librivox-"), QStringLiteral("/cards-"),
                         QStringLiteral("/commands-"), QStringLiteral("/dictation-")}) {
                    const RunTotals og = totalsOf(ours->second, references, length, group);
                    const RunTotals pg = totalsOf(peer->second, references, length, group);
                    if (og.words > 0) {
                        std::printf("%-13s   %-11s %6.2f%% %7.2f%%  (%lld words; %.1f s ours, %.1f s peer)\n", "",
                            qPrintable(group.mid(1).chopped(1)), 100 * og.rate(), 100 * pg.rate(),
                            static_cast<long long>(og.words), og.seconds, pg.seconds);
                    }
                }
            }
            QString int8Ratio = QStringLiteral("—");
            if (precision == QLatin1String("int8")) {
                const auto fp32 = runs.find(QStringLiteral("ours-float32-beam%1").arg(beam));
                if (fp32 != runs.end()) {
                    const RunTotals o = totalsOf(ours->second, references, std::nullopt);
                    const RunTotals f = totalsOf(fp32->second, references, std::nullopt);
                    int8Ratio = QStringLiteral("%1x %2")
                                    .arg(o.seconds / f.seconds, 0, 'f', 2)
                                    .arg(verdict(o.seconds <= kWhisperBenchInt8Goal * f.seconds
                                        && o.rate() <= f.rate() + kWhisperBenchWerSlack));
                }
            }
            std::printf("%-13s peak memory ours %.0f MB, peer %.0f MB (≤ 1.0x: %s); load ours %.2f s, peer %.2f s; "
                        "our int8/fp32 time %s\n",
                "", ours->second.peakMegabytes, peer->second.peakMegabytes,
                qPrintable(verdict(ours->second.peakMegabytes <= peer->second.peakMegabytes)), ours->second.loadSeconds,
                peer->second.loadSeconds, qPrintable(int8Ratio));
        }
    }

    // Where the two sides hear a recording differently, at the first row (fp32, greedy): a short
    // recording whole, a long one at the words where the texts part.
    const auto ours = runs.find(QStringLiteral("ours-float32-beam1"));
    const auto peer = runs.find(QStringLiteral("peer-float32-beam1"));
    if (ours != runs.end() && peer != runs.end()) {
        std::printf("\nfloat32-beam1, the recordings the two sides hear differently:\n");
        for (const auto& [path, reference] : references) {
            const QString o = ours->second.files[path].second;
            const QString p = peer->second.files[path].second;
            if (EvalWER::normalize(o) == EvalWER::normalize(p))
                continue;
            if (lengthOf(path) == BenchLength::short_) {
                std::printf("  %s\n    ref : %s\n    ours: %s\n    peer: %s\n", qPrintable(QFileInfo(path).fileName()),
                    qPrintable(reference), qPrintable(o), qPrintable(p));
                continue;
            }
            std::printf("  %s\n", qPrintable(QFileInfo(path).fileName()));
            for (const QString& place : wordDifferences(o, p))
                std::printf("    %s\n", qPrintable(place));
        }
    }
    std::printf("\n(Goals: time ≤ 1.0x the peer in the same precision; our int8 ≤ 0.6x our fp32 with word "
                "errors within 0.5 points; memory ≤ 1.0x the peer; word errors within 0.5 points of the "
                "peer's.)\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString command = app.arguments().value(1);
    const QStringList arguments = app.arguments().mid(2);
    try {
        if (command == QLatin1String("decode"))
            return decodeFiles(arguments);
        if (command == QLatin1String("report"))
            return report(arguments);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_whisper: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_whisper decode … | bench_whisper report …\n");
    return 2;
}
