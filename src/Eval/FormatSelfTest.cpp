/*
 * Runs the rule-based cleanup over the worked examples, then times it on the long inputs, then
 * adds the counts of the preset and catalog checks. The failures of all three parts go into one
 * summary line and the exit code.
 */
#include "Eval/FormatSelfTest.h"

#include "Engine/Formatting/DeterministicFormatter.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Text.h"

#include <QTextStream>

#include <cstdio>

namespace FormatSelfTest {

namespace {

// Applies to one input at a time, not to their sum.
constexpr double kLongInputLimitSeconds = 0.5;

// Line feeds written as \n, so that every case stays on one line.
QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

int run(QTextStream& out, const Clock& clock, const ModelChecks& modelChecks)
{
    int failures = 0;
    for (const Case& c : cases()) {
        const QString first = DeterministicFormatter::clean(c.input, c.style, c.savedAddresses, false);
        // The second pass takes the first one's output, so a rule that fires on its own result
        // shows up here.
        const QString second = DeterministicFormatter::clean(first, c.style, c.savedAddresses, false);
        const bool correct = Text::equalNfc(first, c.expected);
        const bool stable = Text::equalNfc(second, first);
        // A case counts as one failure even when it is both wrong and unstable, which keeps
        // failures comparable with the total.
        if (!correct || !stable)
            ++failures;
        out << (correct && stable ? "✓" : "✗") << ' ' << quoted(c.input) << " → " << quoted(first);
        if (!c.note.isEmpty())
            out << "   (" << c.note << ')';
        out << '\n';
        if (!correct)
            out << "    expected " << quoted(c.expected) << '\n';
        if (!stable)
            out << "    NOT IDEMPOTENT — a second pass gives " << quoted(second) << '\n';
    }

    for (const LongInput& long_ : pathological()) {
        const double start = clock.uptime();
        // The result is dropped; only the time matters here.
        DeterministicFormatter::clean(long_.input, FormattingStyle::standard(), {}, false);
        const double elapsed = clock.uptime() - start;
        const bool passed = elapsed < kLongInputLimitSeconds;
        if (!passed)
            ++failures;
        out << QString::asprintf("%s %s (%d chars) cleaned in %.1f ms%s\n", passed ? "✓" : "✗",
            long_.label.toUtf8().constData(), Text::graphemeCount(long_.input), elapsed * 1000.0,
            passed ? "" : " — BACKTRACKING");
    }

    // These checks print into the same stream, so their lines come before the summary.
    const PresetChecks::Counts presets = modelChecks(out);

    const int total = int(cases().size() + pathological().size()) + presets.checked;
    failures += presets.failures;
    out << "▸ " << total - failures << '/' << total << " pass";
    if (failures > 0)
        out << " · " << failures << " FAILED";
    out << '\n';
    out.flush();
    return failures > 0 ? 1 : 0;
}

int run()
{
    QTextStream out(stdout);
    return run(out, Clock::system());
}

} // namespace FormatSelfTest
