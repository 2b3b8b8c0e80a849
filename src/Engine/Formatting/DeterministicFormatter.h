#pragma once

#include <QString>
#include <QStringList>

struct FormattingStyle;

// The rule-based cleanup every dictation goes through: spoken layout commands, fillers,
// spoken e-mail addresses, numbers and symbols, emoji, spacing, capitalization and the final
// period, all as the writing style says. Pure and deterministic; callable from any thread.
namespace DeterministicFormatter {

// preservingLayout keeps runs of blanks and indentation and skips e-mail folding and number
// normalization (for text that is already laid out).
QString clean(
    const QString& text, const FormattingStyle& style, const QStringList& savedAddresses, bool preservingLayout);

} // namespace DeterministicFormatter
