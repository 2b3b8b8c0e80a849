/*
 * Judges one rescorer proposal through a fixed sequence of tests, the first decisive one ending
 * it. A span that holds the term plus other words is refused, an exact alias is accepted, and a
 * span with low-confidence words may be rescued on acoustic gain. Whatever is not rescued still
 * goes through the spelling tests, where a swap of one word for one word meets the strictest
 * demands. The helpers compare text in the squished or word-split forms of TermSimilarity, so
 * letter case and punctuation do not count.
 */
#include "Engine/Vocabulary/ReplacementAcceptance.h"

#include "Engine/Vocabulary/TermSimilarity.h"
#include "Engine/Vocabulary/TermTokenizer.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

// The rescorer's default configuration: adaptive weighting above this many tokens.
constexpr int referenceTokenCount = 3;
// The log texts below spell this limit out as 0.70 and the single-word gain as 2.00, so a changed
// value must be changed there too.
constexpr double minimumPhoneticSimilarity = 0.7;
constexpr double minimumSimilarity = 0.6;
constexpr double safeSingleWordSimilarity = 0.88;
constexpr float requiredSingleWordGain = 2;

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

namespace ReplacementAcceptance {

// With no utterance words to compare, the whole span counts as confident, which rules out a
// rescue. For "mir vain" with only "vain" unsure the result is low 1, confident 1.
SpanConfidence spanConfidence(const QString& span, const QList<ConfidenceWord>& words)
{
    const QStringList spanWords = TermSimilarity::normalizedWords(span);
    if (words.isEmpty() || spanWords.isEmpty())
        return {0, int(spanWords.size())};
    // Words are looked up by text, not by position: a word that was unsure anywhere in the
    // utterance counts as unsure in this span.
    QSet<QString> unsure;
    for (const ConfidenceWord& word : words) {
        if (!word.isLowConfidence())
            continue;
        const QString squished = TermSimilarity::squish(word.text);
        if (!squished.isEmpty())
            unsure.insert(squished);
    }
    SpanConfidence result;
    for (const QString& word : spanWords)
        ++(unsure.contains(word) ? result.low : result.confident);
    return result;
}

// Whole words are compared, so "cats" does not contain "cat". Equal word counts give false, which
// leaves a span differing from its term only in letter case open to replacement.
bool spanStrictlyContainsTerm(const QString& span, const QString& term)
{
    const QStringList spanWords = TermSimilarity::normalizedWords(span);
    const QStringList termWords = TermSimilarity::normalizedWords(term);
    // std::search finds an empty sequence at once, so a term without words has to be turned away
    // first.
    if (termWords.isEmpty() || spanWords.size() <= termWords.size())
        return false;
    return std::search(spanWords.begin(), spanWords.end(), termWords.begin(), termWords.end()) != spanWords.end();
}

std::optional<VocabularyTerm> term(const QString& replacement, const QList<VocabularyTerm>& vocabulary)
{
    const QString wanted = TermSimilarity::squish(replacement);
    for (const VocabularyTerm& candidate : vocabulary) {
        if (TermSimilarity::squish(candidate.text) == wanted)
            return candidate;
    }
    return std::nullopt;
}

// Squishing drops the gaps between words, so the span "mir vain" matches the alias "Mir-Vain".
bool explicitlyMatchesAlias(const QString& span, const VocabularyTerm& term)
{
    if (!term.aliases)
        return false;
    const QString squished = TermSimilarity::squish(span);
    return std::any_of(term.aliases->begin(), term.aliases->end(),
        [&squished](const QString& alias) { return TermSimilarity::squish(alias) == squished; });
}

float unbiasedReplacementScore(
    std::optional<float> boostedScore, const VocabularyTerm& term, const TermTokenizer& tokenizer, float baseWeight)
{
    // Minus infinity fails each "at least" comparison with a finite score, so a proposal without a
    // score can still pass on spelling but not on acoustic gain.
    if (!boostedScore)
        return -std::numeric_limits<float>::infinity();
    // The term's length may differ between its stored ids and the two encodings. The longest is
    // used, which for a positive base weight takes off the largest bias and so favors the
    // original.
    std::set<size_t> counts;
    if (term.tokenIds && !term.tokenIds->empty())
        counts.insert(term.tokenIds->size());
    for (bool boundaries : {true, false}) {
        const size_t count = tokenizer.encode(term.text, boundaries).size();
        if (count != 0)
            counts.insert(count);
    }
    // With base weight 3 and 6 tokens the bias is 3 × (1 + 0.3 × log2(6 ÷ 3)) = 3.9, so a boosted
    // score of -5 becomes -8.9. Up to 3 tokens, or with no count at all, the bias stays 3.
    float bias = baseWeight;
    if (!counts.empty()) {
        // The rescorer's weight grows with the term's length in tokens.
        const size_t longest = *counts.rbegin();
        if (longest > size_t(referenceTokenCount))
            bias = baseWeight * (1.0f + 0.3f * std::log2(float(longest) / float(referenceTokenCount)));
    }
    return *boostedScore - bias;
}

bool isAcceptableReplacement(const RescoringProposal& proposal, const QList<VocabularyTerm>& vocabulary,
    const TermTokenizer& tokenizer, float baseWeight, const QList<ConfidenceWord>& words)
{
    if (!proposal.replacement)
        return false;
    const QString& original = proposal.originalSpan;
    const QString& replacement = *proposal.replacement;
    const QString lengths = QStringLiteral("(%1 chars) → (%2 chars)")
                                .arg(Text::graphemeCount(original))
                                .arg(Text::graphemeCount(replacement));
    const auto log = [&lengths](const QString& kind, const QString& detail) {
        mlog(QStringLiteral("custom-words %1 %2%3.").arg(kind, lengths, detail));
    };

    // This comes before the alias test, so even an alias that equals the span cannot make a
    // replacement swallow the words around the term.
    if (spanStrictlyContainsTerm(original, replacement)) {
        log(QStringLiteral("rejected"),
            QStringLiteral(" (span already contains the term; replacing would delete its neighbors)"));
        return false;
    }
    const std::optional<VocabularyTerm> vocabularyTerm = term(replacement, vocabulary);
    if (vocabularyTerm && explicitlyMatchesAlias(original, *vocabularyTerm)) {
        log(QStringLiteral("alias match"), QString());
        return true;
    }

    const double similarity = TermSimilarity::squishedSimilarity(original, replacement);
    const SpanConfidence confidence = spanConfidence(original, words);
    const double phonetic = TermSimilarity::phoneticSimilarity(original, replacement);

    // A span the recognizer was unsure of may be rescued on acoustic evidence when it sounds
    // like the term; each confident word it would overwrite raises the bar.
    if (confidence.low >= 1) {
        // Without a vocabulary term there is no bias to take off and so no rescue; the spelling
        // tests below still decide.
        if (!vocabularyTerm) {
            if (phonetic < minimumPhoneticSimilarity)
                log(QStringLiteral("rescue withheld"),
                    QStringLiteral(" (phonetic similarity %1 < 0.70; no vocab term — acoustic Δ unavailable)")
                        .arg(twoDecimals(phonetic)));
        } else {
            const float delta
                = unbiasedReplacementScore(proposal.replacementScore, *vocabularyTerm, tokenizer, baseWeight)
                - proposal.originalScore;
            // A span with no confident word needs a gain of 1, one with two confident words a gain
            // of 3.
            const float required = float(confidence.confident + 1);
            if (phonetic < minimumPhoneticSimilarity) {
                log(QStringLiteral("rescue withheld"),
                    QStringLiteral(" (phonetic similarity %1 < 0.70; acoustic Δ %2 vs required %3 → would have %4)")
                        .arg(twoDecimals(phonetic), twoDecimals(delta), twoDecimals(required),
                            required <= delta ? QStringLiteral("ACCEPTED") : QStringLiteral("rejected")));
            } else if (required <= delta) {
                log(QStringLiteral("acoustic rescue"),
                    QStringLiteral(" (low-confidence original, similarity %1, unbiased acoustic Δ %2 ≥ %3)")
                        .arg(twoDecimals(similarity), twoDecimals(delta), twoDecimals(required)));
                return true;
            } else if (delta >= 1) {
                // At least one word is confident here: with none the requirement is 1, and the
                // branch above would have accepted.
                log(QStringLiteral("rescue withheld"),
                    QStringLiteral(" (would delete %1 confident word(s): Δ %2 < required %3)")
                        .arg(confidence.confident)
                        .arg(twoDecimals(delta), twoDecimals(required)));
            } else if (phonetic >= 1.0 && confidence.confident == 0 && delta >= -3
                && TermSimilarity::normalizedWords(original).size()
                    == TermSimilarity::normalizedWords(replacement).size()) {
                // The gain lies between -3 and 1 here. Equal word counts are demanded because
                // phonetic similarity also tries the span without an outer word: "the mervain"
                // scores 1.0 against "Mirvane", yet replacing it would delete "the".
                log(QStringLiteral("homophone rescue"),
                    QStringLiteral(" (phonetically identical, low-confidence original, acoustic Δ %1 ≥ -3.00)")
                        .arg(twoDecimals(delta)));
                return true;
            }
        }
    }

    // Withheld rescues arrive here too, so a proposal logged as withheld may still be accepted for
    // its spelling.
    if (similarity < minimumSimilarity) {
        log(QStringLiteral("rejected"), QStringLiteral(" (similarity %1 too low)").arg(twoDecimals(similarity)));
        return false;
    }
    // When either side has several words, spelling alone suffices: "mir vane" for "Mirvane" has
    // similarity 1.
    if (TermSimilarity::normalizedWords(original).size() != 1
        || TermSimilarity::normalizedWords(replacement).size() != 1)
        return true;
    if (!vocabularyTerm) {
        log(QStringLiteral("rejected"), QStringLiteral(" (unknown term)"));
        return false;
    }
    // One substituted letter in nine gives 0.89 and passes; one in eight gives 0.875 and needs the
    // acoustic gain below.
    if (similarity >= safeSingleWordSimilarity)
        return true;
    // For an original score of -10 the unbiased score must reach -8.
    const float unbiased = unbiasedReplacementScore(proposal.replacementScore, *vocabularyTerm, tokenizer, baseWeight);
    if (unbiased >= proposal.originalScore + requiredSingleWordGain)
        return true;
    log(QStringLiteral("rejected risky single-word replacement"),
        QStringLiteral(" (similarity %1, unbiased acoustic Δ %2 < required 2.00)")
            .arg(twoDecimals(similarity), twoDecimals(unbiased - proposal.originalScore)));
    return false;
}

} // namespace ReplacementAcceptance
