#pragma once

#include "Engine/Personalization/FormattingStyle.h"
#include "Eval/PresetChecks.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class Clock;
class QTextStream;

// The "format-selftest" run: the rule-based cleanup against a table of worked examples
// (each cleaned twice: right, and unchanged by a second pass), long inputs that must clean
// fast, and the preset and catalog checks.
namespace FormatSelfTest {

struct Case
{
    QString input;
    QString expected; // may be empty: nothing to paste
    FormattingStyle style;
    QStringList savedAddresses;
    QString note;
};

struct LongInput
{
    QString label;
    QString input;
};

// Prints one line per check and returns the counts.
using ModelChecks = std::function<PresetChecks::Counts(QTextStream& out)>;

const std::vector<Case>& cases();
const std::vector<LongInput>& pathological();
// The default style with numbers as digits; and with spoken symbols as well.
const FormattingStyle& digits();
const FormattingStyle& codeLike();

// Prints the report to standard output; 0 when everything passed, else 1.
int run();
// The same against any stream and clock; the preset and catalog checks run last.
int run(QTextStream& out, const Clock& clock, const ModelChecks& modelChecks = PresetChecks::run);

} // namespace FormatSelfTest
