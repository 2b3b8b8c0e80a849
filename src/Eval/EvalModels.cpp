/*
 * Runs the same recordings through the primary engine and a list of Whisper models, then prints
 * word error rates and speed side by side. run() loads the cases and gives each contender a column
 * label; the passes fill one shared result table keyed by label and case name, and printReport()
 * reads it together with the audio durations. A failure is stored as an outcome instead of ending
 * the comparison, so one bad file or model costs its own cells. All passes must be finished before
 * the report is printed, because column widths and totals depend on every outcome.
 */
#include "Eval/EvalModels.h"

#include "Engine/Transcription/WhisperModelStore.h"
#include "Eval/EvalAudio.h"
#include "Eval/EvalCases.h"
#include "Eval/EvalParakeet.h"
#include "Eval/EvalTable.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/SpeechModelNotInstalledError.h"

#include <QTextStream>

#include <algorithm>
#include <map>

namespace EvalModels {

namespace {

// These two serve as column headings and as keys into the results, so the pass that writes them
// and the report that reads them must use the same strings.
const QString kParakeet = QStringLiteral("parakeet");
const QString kParakeetPlus = QStringLiteral("parakeet+");
const QString kNoValue = QStringLiteral("—");
const QString kUnreadable = QStringLiteral("unreadable audio");
// printReport() recognizes a missing model by comparing the stored error with this text, so
// whisperPass() has to store exactly this constant.
const QString kNotInstalled = QStringLiteral("not installed");
// The engine's model knows one language; with none asked for it hears that one.
const QString kDetectedLanguage = QStringLiteral("en");

// The result of one contender on one case. Either `text` is set and `error` is empty, or the
// reverse; an empty `text` string is still a result and gets scored, while an absent one is left
// out of rates and timings.
struct Outcome
{
    std::optional<QString> text;
    double seconds = 0.0;
    std::optional<QString> error;
};

Outcome failed(const QString& why)
{
    return Outcome {std::nullopt, 0.0, why};
}

using Results = std::map<QString, std::map<QString, Outcome>>;

// Flushes after each line, so progress shows while a model is still loading or decoding.
void printLine(QTextStream& out, const QString& line)
{
    out << line << '\n';
    out.flush();
}

// Null when nothing was stored for this label and case. Otherwise it points into `results`, so it
// is valid as long as that entry is.
const Outcome* outcomeOf(const Results& results, const QString& label, const QString& caseName)
{
    const auto column = results.find(label);
    if (column == results.end())
        return nullptr;
    const auto found = column->second.find(caseName);
    return found == column->second.end() ? nullptr : &found->second;
}

// Fills one column. A model that cannot be loaded fails all cases at once, whereas a file that
// cannot be read or decoded fails that case and the loop goes on. The recognizer is held by a
// local pointer, so this pass gives up its share on return, before the next model is loaded.
void whisperPass(const QString& modelId, const QString& label, const std::vector<EvalCase>& cases,
    const std::optional<QString>& language, const Services& services, Results& results)
{
    QTextStream& out = services.out;
    printLine(out, QStringLiteral("eval models: loading %1…").arg(modelId));
    std::shared_ptr<SpeechRecognizer> whisper;
    try {
        const QString folder = services.engine.downloadModel(modelId, WhisperModelStore::downloadBase());
        whisper = services.engine.loadRecognizer(folder, modelId, ComputeUnits::cpuAndGpu);
    } catch (const SpeechModelNotInstalledError& error) {
        printLine(out, QStringLiteral("eval models: ✗ %1 is not installed: %2").arg(modelId, error.description()));
        // Kept apart from other load failures because the report spells this reason out in the
        // cell; the others appear there as a plain mark.
        for (const EvalCase& test : cases)
            results[label][test.name] = failed(kNotInstalled);
        return;
    } catch (const std::exception& error) {
        printLine(out, QStringLiteral("eval models: ✗ %1 failed to load: %2").arg(modelId, describeError(error)));
        for (const EvalCase& test : cases)
            results[label][test.name] = failed(QStringLiteral("load failed"));
        return;
    }
    const QString spoken = language.value_or(kDetectedLanguage);
    try {
        // 16000 zero samples, one second of silence. An exception is swallowed here, since a model
        // that really fails will do so again in the cases below and be recorded there.
        whisper->decode(std::vector<float>(EvalAudio::kSampleRate, 0.0f), spoken);
    } catch (...) {
        // The warm-up only keeps the first load out of the first case's time.
    }
    for (const EvalCase& test : cases) {
        std::vector<float> samples;
        try {
            samples = EvalAudio::read16kMono(test.audioPath);
        } catch (...) {
            results[label][test.name] = failed(kUnreadable);
            continue;
        }
        try {
            // The clock starts after the file has been read and resampled, so the time covers
            // decoding alone.
            const double started = services.clock.uptime();
            const Recognition recognition = whisper->decode(samples, spoken);
            const double seconds = services.clock.uptime() - started;
            results[label][test.name] = Outcome {Text::trimmedWhitespaceAndNewlines(recognition.text), seconds, {}};
        } catch (const std::exception& error) {
            results[label][test.name] = failed(describeError(error));
        }
    }
}

// Sums for one column, kept as counts so that long cases weigh more than short ones. One error in
// 2 words and none in 8 give 1/10, or 10%, where averaging the two rates would give 25%.
struct Totals
{
    qint64 errors = 0;
    qint64 refWords = 0;
};

// Prints the table; true when at least one cell was scored.
bool printReport(const std::vector<EvalCase>& cases, const QStringList& labels, const Results& results,
    const std::map<QString, double>& durations, QTextStream& out)
{
    // Wide enough for "med RTF", the longest of the fixed row names.
    int nameWidth = 7;
    for (const EvalCase& test : cases)
        nameWidth = std::max(nameWidth, EvalTable::width(test.name));
    int columnWidth = 10;
    // The extra 2 keeps a gap between neighbouring columns.
    for (const QString& label : labels)
        columnWidth = std::max(columnWidth, EvalTable::width(label) + 2);
    for (const auto& [label, outcomes] : results) {
        for (const auto& [caseName, outcome] : outcomes) {
            // The 13 characters of "not installed" need a column of 15, so columns grow beyond the
            // minimum of 10 only when that text will be printed.
            if (outcome.error == kNotInstalled)
                columnWidth = std::max(columnWidth, EvalTable::width(kNotInstalled) + 2);
        }
    }

    QString header = EvalTable::padded(QStringLiteral("case"), nameWidth) + QStringLiteral("  ");
    for (const QString& label : labels)
        header += EvalTable::padded(label, columnWidth);
    const QString rule(EvalTable::width(header), QLatin1Char('-'));
    printLine(out, QLatin1Char('\n') + header);
    printLine(out, rule);

    std::map<QString, Totals> totals;
    bool scored = false;
    for (const EvalCase& test : cases) {
        QString row = EvalTable::padded(test.name, nameWidth) + QStringLiteral("  ");
        bool imperfect = false;
        for (const QString& label : labels) {
            const Outcome* outcome = outcomeOf(results, label, test.name);
            // A cell without text adds nothing to the totals. A contender's TOTAL therefore covers
            // the cases it managed, and two columns may rest on different sets of cases.
            if (!outcome || !outcome->text) {
                const bool notInstalled = outcome && outcome->error == kNotInstalled;
                row += EvalTable::padded(notInstalled ? kNotInstalled : QStringLiteral("✗"), columnWidth);
                continue;
            }
            const EvalWER::Score score = EvalWER::score(test.ref, *outcome->text);
            totals[label].errors += score.errors();
            totals[label].refWords += score.refWords;
            scored = true;
            const double rate = EvalTable::caseRate(score);
            imperfect = imperfect || rate > 0;
            row += EvalTable::padded(EvalTable::percent(rate), columnWidth);
        }
        printLine(out, row);
        // The texts are printed as soon as one contender made an error, and then for all that
        // produced text, so that they can be compared. A row without errors stays a single line.
        if (!imperfect)
            continue;
        printLine(out, QStringLiteral("    ref      : ") + EvalTable::normalizedLine(test.ref));
        for (const QString& label : labels) {
            const Outcome* outcome = outcomeOf(results, label, test.name);
            if (outcome && outcome->text) {
                printLine(out,
                    QStringLiteral("    ") + EvalTable::fitted(label, 9) + QStringLiteral(": ")
                        + EvalTable::normalizedLine(*outcome->text));
            }
        }
    }
    printLine(out, rule);

    QString totalRow = EvalTable::padded(QStringLiteral("TOTAL"), nameWidth) + QStringLiteral("  ");
    QString medianRow = EvalTable::padded(QStringLiteral("med RTF"), nameWidth) + QStringLiteral("  ");
    for (const QString& label : labels) {
        const auto total = totals.find(label);
        // Also keeps the division below from dividing by zero when all scored references are
        // empty; the column then shows a dash.
        const bool hasTotal = total != totals.end() && total->second.refWords > 0;
        totalRow += EvalTable::padded(
            hasTotal ? EvalTable::percent(double(total->second.errors) / double(total->second.refWords)) : kNoValue,
            columnWidth);

        std::vector<double> factors;
        for (const EvalCase& test : cases) {
            const Outcome* outcome = outcomeOf(results, label, test.name);
            const auto duration = durations.find(test.name);
            // Unreadable files have no duration, and failed cases carry a time of 0 that would
            // drag the median down, so both are left out. 1.5 seconds spent on a 6 second
            // recording give a factor of 0.25.
            if (outcome && outcome->text && duration != durations.end() && duration->second > 0)
                factors.push_back(outcome->seconds / duration->second);
        }
        std::sort(factors.begin(), factors.end());
        // With an even count this takes the upper of the two middle values: of 0.2, 0.4, 0.6 and
        // 0.8 it picks index 2, which is 0.6.
        medianRow += EvalTable::padded(
            factors.empty() ? kNoValue : QString::asprintf("%.2fx", factors[factors.size() / 2]), columnWidth);
    }
    printLine(out, totalRow);
    printLine(out, medianRow);
    printLine(out,
        QStringLiteral(
            "(WER micro-averaged; RTF < 1.0x means faster than real time. parakeet and parakeet+ share one timing.)"));
    return scored;
}

} // namespace

// The fixed names need the whole id to match, so they are looked up before any prefix is removed.
// Other ids lose their family prefix, as in "openai_whisper-base" to "base", and an unknown id
// stays as it is.
QString shortLabel(const QString& modelId)
{
    static const std::map<QString, QString> kFixed {
        {QStringLiteral("openai_whisper-medium"), QStringLiteral("medium")},
        {QStringLiteral("openai_whisper-large-v3-v20240930"), QStringLiteral("v3-turbo")},
        {QStringLiteral("openai_whisper-large-v3-v20240930_626MB"), QStringLiteral("v3-turbo-c")},
        {QStringLiteral("openai_whisper-large-v3_947MB"), QStringLiteral("v3-full")},
        {QStringLiteral("openai_whisper-large-v3"), QStringLiteral("v3-full-fp")},
        {QStringLiteral("distil-whisper_distil-large-v3_turbo"), QStringLiteral("distil(en)")},
    };
    const auto fixed = kFixed.find(modelId);
    if (fixed != kFixed.end())
        return fixed->second;
    QString label = modelId;
    label.remove(QStringLiteral("openai_whisper-"));
    label.remove(QStringLiteral("distil-whisper_"));
    // The primary engine's columns must never be filled by a candidate.
    if (label == kParakeet || label == kParakeetPlus)
        label.prepend(QStringLiteral("w-"));
    return label;
}

int run(const QString& dir, const QStringList& models, const std::optional<QString>& language,
    const std::optional<QString>& prompt, const Services& services)
{
    QTextStream& out = services.out;
    // A folder that cannot be listed is treated like one without cases: the same line and status
    // 1.
    const std::vector<EvalCase> cases = EvalCases::load(dir).value_or(std::vector<EvalCase> {});
    if (cases.empty()) {
        printLine(out, EvalCases::noPairsLine(dir));
        return 1;
    }
    // The two fixed columns come first, so the label of models[i] is labels[i + 2], which the
    // Whisper loop below relies on.
    QStringList labels {kParakeet, kParakeetPlus};
    for (const QString& model : models)
        labels.append(shortLabel(model));

    QString first = QStringLiteral("eval models: %1 case(s) | whisper language: %2")
                        .arg(QString::number(cases.size()), language.value_or(QStringLiteral("auto-detect")));
    if (prompt)
        first += QStringLiteral(" | prompt: \"") + *prompt + QLatin1Char('"');
    printLine(out, first);
    printLine(out,
        QStringLiteral("eval models: contenders — parakeet (raw), parakeet+ (with booster/second ear), ")
            + models.join(QStringLiteral(", ")));
    printLine(out,
        QStringLiteral(
            "eval models: models load one at a time; first run downloads each candidate (~1–3 GB apiece).\n"));

    Results results;
    std::map<QString, double> durations;
    {
        printLine(out, QStringLiteral("eval models: loading parakeet…"));
        EvalParakeet parakeet(services.engine, services.defaults, services.tasks, services.settings);
        // Called ahead of the loop, so its cost is not part of the first case's time.
        parakeet.warmUp();
        for (const EvalCase& test : cases) {
            std::vector<float> samples;
            try {
                samples = EvalAudio::read16kMono(test.audioPath);
            } catch (...) {
                // One recording feeds both columns, so both are marked. No duration is stored,
                // which keeps the case out of the speed figures.
                results[kParakeet][test.name] = failed(kUnreadable);
                results[kParakeetPlus][test.name] = failed(kUnreadable);
                continue;
            }
            // Taken from the 16 kHz samples: 48000 of them are 3 seconds.
            durations[test.name] = double(samples.size()) / double(EvalAudio::kSampleRate);
            try {
                const double started = services.clock.uptime();
                // One call yields the text of both columns, which is why they share one time; the
                // raw column's figure thus includes the later stages.
                const ParakeetTranscriber::Stages stages = parakeet.transcribe(samples);
                const double seconds = services.clock.uptime() - started;
                results[kParakeet][test.name] = Outcome {stages.raw, seconds, {}};
                results[kParakeetPlus][test.name] = Outcome {stages.finalText, seconds, {}};
            } catch (const std::exception& error) {
                results[kParakeet][test.name] = failed(describeError(error));
                results[kParakeetPlus][test.name] = failed(describeError(error));
            }
        }
        // The prompt primes only engines with a tokenizer; this engine has none, so it is shown
        // in the header and otherwise left unused.
        for (qsizetype i = 0; i < models.size(); ++i)
            whisperPass(models[i], labels[i + 2], cases, language, services, results);
        // A single scored cell is enough for status 0, even when other contenders failed; status 1
        // means there was nothing to compare.
        return printReport(cases, labels, results, durations, out) ? 0 : 1;
    }
}

} // namespace EvalModels
