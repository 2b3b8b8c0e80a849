#include "Platform/Speech/Whisper/WhisperVocabularyPrompt.h"

#include "Platform/Speech/Whisper/WhisperTokenizer.h"

#include <QSet>

namespace {

// With a leading space, as the decoder's own text starts.
QString glossaryText(const QStringList& terms)
{
    return QStringLiteral(" Glossary: ") + terms.join(QStringLiteral(", ")) + QLatin1Char('.');
}

} // namespace

std::vector<int> WhisperVocabularyPrompt::tokens(
    const QStringList& terms, const WhisperTokenizer& tokenizer, int budget)
{
    // The newest spelling of a repeated term counts; the list is walked newest first.
    QStringList newestFirst;
    QSet<QString> seen;
    for (auto term = terms.crbegin(); term != terms.crend(); ++term) {
        const QString spelling = term->simplified();
        if (!spelling.isEmpty() && !seen.contains(spelling)) {
            seen.insert(spelling);
            newestFirst.append(spelling);
        }
    }
    // Each term is tried in the whole glossary, since BPE may join a term's edge with the
    // separator beside it; a term whose own tokens and comma overrun what is left is skipped
    // without that.
    QStringList kept;
    std::vector<int> prompt;
    for (const QString& term : newestFirst) {
        const int left = budget - int(prompt.size());
        if (int(tokenizer.encode(QLatin1Char(' ') + term).size()) + 1 > left)
            continue;
        QStringList candidate = kept;
        candidate.prepend(term);
        std::vector<int> tokens = tokenizer.encode(glossaryText(candidate));
        if (int(tokens.size()) <= budget) {
            kept = std::move(candidate);
            prompt = std::move(tokens);
        }
    }
    return prompt;
}
