/*
 * Lists the cases, warms up the recognizer and the optional cleanup, then prints one table row per
 * scored case while adding up the errors of each stage. Samples go through EvalParakeet, its final
 * text goes on to the cleanup, and EvalWER scores each text against the reference. The stage names
 * and a case's texts are parallel lists joined by index. A case that cannot be read or processed
 * gets a line of its own and stays out of the totals.
 */
#include "Eval/EvalRun.h"

#include "Engine/Formatting/FormattingSettingsKeys.h"
#include "Engine/Formatting/MLXFormatter.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Engine/Transcription/SecondEarTranscriber.h"
#include "Eval/EvalAudio.h"
#include "Eval/EvalCases.h"
#include "Eval/EvalParakeet.h"
#include "Eval/EvalTable.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QTextStream>

#include <algorithm>
#include <map>

namespace EvalRun {

namespace {

// The longest stage name, "parakeet", has eight characters, which leaves one space between
// columns.
constexpr int kStageWidth = 9;
const QString kNoTotal = QStringLiteral("—");

// Counts are summed and divided once at the end, so long references weigh more. One error in 2
// words and one in 8 give 2/10 = 20%, not the 31.25% that averaging the two rates would give.
struct Totals
{
    qint64 errors = 0;
    qint64 refWords = 0;
};

void printLine(QTextStream& out, const QString& line)
{
    out << line << '\n';
    out.flush();
}

// Tells a stage that was not asked for from one that was asked for but is disabled in the
// settings; the second still gets its column in the table.
QString cleanupStatus(bool formatting, bool enabled)
{
    if (!formatting)
        return QStringLiteral("skipped");
    return enabled ? QStringLiteral("ON") : QStringLiteral("requested but toggled OFF in app settings");
}

} // namespace

int run(const QString& dir, bool formatting, const Services& services)
{
    QTextStream& out = services.out;
    const std::optional<std::vector<EvalCase>> listed = EvalCases::load(dir);
    if (!listed) {
        printLine(out,
            QStringLiteral("eval: no such directory %1 — record cases first: mirvane eval record --dir %1").arg(dir));
        return 1;
    }
    const std::vector<EvalCase>& cases = *listed;
    if (cases.empty()) {
        printLine(out, EvalCases::noPairsLine(dir));
        return 1;
    }

    // Built ahead of the status line, which reports the number of custom words in its store.
    EvalParakeet parakeet(services.engine, services.defaults, services.tasks, services.settings);
    const qsizetype customWords = parakeet.store().snapshot().size();
    const bool secondEarOn = SecondEarTranscriber::isEnabled(services.defaults, services.settings.secondEar);
    const auto formattingSetting = services.defaults.boolean(FormattingSettingsKeys::formattingEnabled);
    // A setting that was never stored counts as on.
    const bool cleanupSetting = !formattingSetting.isPresent() || formattingSetting.value;
    printLine(out,
        QStringLiteral("eval: %1 case(s) | custom words: %2 | second ear: %3 | cleanup stage: %4")
            .arg(cases.size())
            .arg(customWords)
            .arg(
                secondEarOn ? QStringLiteral("ON") : QStringLiteral("off"), cleanupStatus(formatting, cleanupSetting)));
    printLine(out, QStringLiteral("eval: loading models (first run may compile for a minute)…"));

    parakeet.warmUp();

    std::unique_ptr<MLXFormatter> cleanup;
    if (formatting) {
        cleanup = services.makeFormatter();
        // Loading here keeps the model's load out of the first case; a disabled cleanup is not
        // loaded at all.
        if (cleanup->isEnabled()) {
            try {
                cleanup->loadedContainer();
            } catch (...) {
                // Without a model the cleanup hands the text back unchanged.
            }
        }
    }

    // The order must match the order in which texts is filled below. The names also serve as keys
    // into totals.
    QStringList stages {QStringLiteral("parakeet"), QStringLiteral("boosted"), QStringLiteral("final")};
    if (cleanup)
        stages.append(QStringLiteral("cleanup"));
    // Five is the width of "TOTAL", the longest fixed label in this column.
    int nameWidth = 5;
    for (const EvalCase& test : cases)
        nameWidth = std::max(nameWidth, EvalTable::width(test.name));

    QString header = EvalTable::fitted(QStringLiteral("case"), nameWidth) + QStringLiteral("  ");
    for (const QString& stage : stages)
        header += EvalTable::fitted(stage, kStageWidth);
    const QString rule(EvalTable::width(header), QLatin1Char('-'));
    printLine(out, QLatin1Char('\n') + header);
    printLine(out, rule);

    std::map<QString, Totals> totals;
    int scored = 0;
    for (const EvalCase& test : cases) {
        const QString name = EvalTable::fitted(test.name, nameWidth);
        std::vector<float> samples;
        try {
            samples = EvalAudio::read16kMono(test.audioPath);
        } catch (const std::exception& error) {
            printLine(out, name + QStringLiteral("  ✗ unreadable audio (") + describeError(error) + QLatin1Char(')'));
            continue;
        }
        // Scoring starts after the last stage has succeeded, so a case that fails halfway adds
        // nothing to the total of any stage.
        QStringList texts;
        try {
            const ParakeetTranscriber::Stages result = parakeet.transcribe(samples);
            texts = {result.raw, result.boosted, result.finalText};
            if (cleanup) {
                texts.append(cleanup->format(Text::trimmedWhitespaceAndNewlines(result.finalText),
                    result.lowConfidenceWords, FormattingStyle::standard()));
            }
        } catch (const std::exception& error) {
            printLine(out, name + QStringLiteral("  ✗ pipeline error: ") + describeError(error));
            continue;
        }

        ++scored;
        QString row = name + QStringLiteral("  ");
        bool imperfect = false;
        for (qsizetype i = 0; i < stages.size(); ++i) {
            // The reference stays the same for each stage, so the stage totals share one word
            // count and can be compared directly.
            const EvalWER::Score score = EvalWER::score(test.ref, texts[i]);
            Totals& stageTotals = totals[stages[i]];
            stageTotals.errors += score.errors();
            stageTotals.refWords += score.refWords;
            const double rate = EvalTable::caseRate(score);
            // One stage with an error is enough to print the reference and the texts of all stages
            // below the row.
            imperfect = imperfect || rate > 0;
            row += EvalTable::fitted(EvalTable::percent(rate), kStageWidth);
        }
        printLine(out, row);
        if (!imperfect)
            continue;
        printLine(out, QStringLiteral("    ref: ") + EvalTable::normalizedLine(test.ref));
        for (qsizetype i = 0; i < stages.size(); ++i) {
            printLine(out,
                QStringLiteral("    ") + EvalTable::fitted(stages[i], kStageWidth) + QStringLiteral(": ")
                    + EvalTable::normalizedLine(texts[i]));
        }
    }

    printLine(out, rule);
    QString totalRow = EvalTable::fitted(QStringLiteral("TOTAL"), nameWidth) + QStringLiteral("  ");
    for (const QString& stage : stages) {
        const Totals& stageTotals = totals[stage];
        // The reference words can add up to 0 even with scored cases, when the references hold
        // nothing but punctuation; the test avoids dividing by zero.
        const double rate = stageTotals.refWords > 0 ? double(stageTotals.errors) / double(stageTotals.refWords) : 0.0;
        // With no case scored there is no rate at all, which 0.0% would hide.
        totalRow += EvalTable::fitted(scored > 0 ? EvalTable::percent(rate) : kNoTotal, kStageWidth);
    }
    printLine(out, totalRow);
    printLine(out, QStringLiteral("(micro-averaged: total word errors / total reference words per stage)"));
    return scored > 0 ? 0 : 1;
}

} // namespace EvalRun
