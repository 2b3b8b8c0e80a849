/*
 * Writes spoken numbers, times and symbols in their written form, line by line, around a text
 * normalization library. Words that must stay words travel through the library as sentinels:
 * guarded words are masked in the text beforehand, blocked words are replaced by rules installed
 * in the library. restore puts both back, and a line whose sentinels don't add up is returned
 * unchanged. Number folding runs before the library, clock times and symbol joining after it.
 */
#include "Engine/Formatting/ITN/InverseTextNormalizer.h"

#include "Engine/Formatting/ITN/SpokenNumberFolding.h"
#include "Engine/Formatting/ITN/WrittenClockTimes.h"
#include "Engine/Formatting/WordPieces.h"
#include "Platform/Foundation/Regex.h"
#include "Platform/Foundation/Text.h"
#include "Platform/TextNormalization/TextProcessing.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace InverseTextNormalizer {

namespace {

// NOTE: a blocked word's index is part of its sentinel; the order must not change.
const std::array<QString, 15> kBlockedWords {"first", "second", "third", "fourth", "fifth", "sixth", "seventh",
    "eighth", "ninth", "one", "thousand", "lakh", "crore", "million", "billion"};

const QStringList kSymbolWords {"period", "dash", "colon", "semicolon", "pipe", "slash", "backslash", "dot", "plus",
    "hash", "equals", "asterisk", "underscore", "tilde", "ampersand", "caret"};

// After one of these a symbol word is taken as a noun and stays a word, as in "the period".
const QStringList kDeterminers {"a", "an", "the", "this", "that", "these", "those", "my", "your", "his", "her", "its",
    "our", "their", "each", "every", "some", "any", "no", "one"};

// A private-use character that dictated text never holds.
const QChar kSentinelMark(0xF8FE);

// The letter tells the two kinds apart: blocked word 3 is "o3" between two marks, guarded word 3
// is just "3".
QString blockedSentinel(int index)
{
    return kSentinelMark + QStringLiteral("o") + QString::number(index) + kSentinelMark;
}

QString guardSentinel(int index)
{
    return kSentinelMark + QString::number(index) + kSentinelMark;
}

void installRules()
{
    static std::once_flag installed;
    // Must be done before the first sentence is normalized; a second thread arriving meanwhile
    // waits here until all rules are in.
    std::call_once(installed, [] {
        for (int i = 0; i < int(kBlockedWords.size()); ++i)
            TextProcessing::addRule(kBlockedWords[i], blockedSentinel(i));
    });
}

QString wordOf(const QString& piece)
{
    return WordPieces::cut(piece, Text::isLetterOrNumber, Text::isLetterOrNumber).core;
}

bool isSwallowedArticle(const QString& word, const QString& next)
{
    if (word != QLatin1String("a") && word != QLatin1String("an"))
        return false;
    // A hyphenated number is judged by its first part: in "a twenty-five" the word "twenty"
    // decides, and the article is guarded.
    const QString first = next.section(QLatin1Char('-'), 0, 0);
    return SpokenNumberFolding::isUnitWord(first) || SpokenNumberFolding::isTensWord(first);
}

using GuardMap = std::vector<std::pair<QString, QString>>;

std::pair<QString, GuardMap> maskGuardedWords(const QString& text, bool maskAllSymbols)
{
    QStringList pieces = WordPieces::splitAtSpaces(text);
    QStringList words;
    for (const QString& piece : pieces)
        words << wordOf(piece);
    GuardMap guards;
    for (int i = 0; i < pieces.size(); ++i) {
        const QString w = words[i].toLower();
        const QString prev = i > 0 ? words[i - 1].toLower() : QString();
        const QString next = i + 1 < words.size() ? words[i + 1].toLower() : QString();
        // Symbol words are guarded after a determiner, or everywhere when symbols aren't to be
        // converted. The word "at" is guarded in both cases.
        const bool guarded = (kSymbolWords.contains(w) && (maskAllSymbols || kDeterminers.contains(prev)))
            || w == QLatin1String("at") || isSwallowedArticle(w, next);
        if (!guarded)
            continue;
        // The number is the guard's position in the list, which is how restore finds the word
        // again.
        const QString sentinel = guardSentinel(int(guards.size()));
        guards.emplace_back(sentinel, words[i]);
        // Only the word itself is replaced; a comma or bracket attached to it stays in place for
        // the library.
        pieces[i].replace(words[i], sentinel);
    }
    return {pieces.join(QLatin1Char(' ')), guards};
}

// The dictated forms of every blocked word, whole words in any letter case, in order; one
// pass over the text.
std::array<std::vector<QString>, kBlockedWords.size()> occurrences(const QString& text)
{
    static const Regex pattern = [] {
        QStringList alternatives;
        for (const QString& word : kBlockedWords)
            alternatives << Regex::escaped(word);
        return Regex(QStringLiteral("(?i)\\b(?:") + alternatives.join(QLatin1Char('|')) + QStringLiteral(")\\b"));
    }();
    std::array<std::vector<QString>, kBlockedWords.size()> found;
    // Without occurrences, restore still works but puts every blocked word back in lower case.
    if (!pattern.isValid())
        return found;
    for (const Regex::Match& match : pattern.allMatches(text)) {
        const QString word = match.captured();
        const auto index = std::find(kBlockedWords.begin(), kBlockedWords.end(), word.toLower());
        if (index != kBlockedWords.end())
            found[size_t(index - kBlockedWords.begin())].push_back(word);
    }
    return found;
}

// A half-open range that includes both marks, so copying can resume at end.
struct Sentinel
{
    qsizetype start;
    qsizetype end;
    bool blocked;
    int index;
};

// The well-formed sentinels of the text, left to right.
std::vector<Sentinel> sentinels(const QString& text)
{
    std::vector<Sentinel> found;
    qsizetype at = text.indexOf(kSentinelMark);
    while (at >= 0) {
        const qsizetype close = text.indexOf(kSentinelMark, at + 1);
        if (close < 0)
            break;
        const bool blocked = close > at + 1 && text.at(at + 1) == QLatin1Char('o');
        bool isNumber = false;
        const int index = text.mid(at + 1 + (blocked ? 1 : 0), close - at - 1 - (blocked ? 1 : 0)).toInt(&isNumber);
        // The closing mark of a span that holds no number may be the opening mark of the next
        // sentinel, so the scan resumes on it rather than behind it.
        if (!isNumber) {
            at = close;
            continue;
        }
        found.push_back({at, close + 1, blocked, index});
        at = text.indexOf(kSentinelMark, close + 1);
    }
    return found;
}

// Puts back the blocked words (each with its dictated letter case when the library kept as
// many as were dictated, else in lower case) and the guarded words. Empty when a guard was
// dropped or repeated, or a sentinel mark is left over.
std::optional<QString> restore(const QString& result, const QString& masked, const GuardMap& guards)
{
    const std::vector<Sentinel> found = sentinels(result);
    std::array<int, kBlockedWords.size()> blockedCount {};
    std::vector<int> guardCount(guards.size(), 0);
    for (const Sentinel& sentinel : found) {
        if (sentinel.blocked && sentinel.index >= 0 && sentinel.index < int(kBlockedWords.size()))
            ++blockedCount[size_t(sentinel.index)];
        else if (!sentinel.blocked && sentinel.index >= 0 && sentinel.index < int(guards.size()))
            ++guardCount[size_t(sentinel.index)];
    }
    // Only guards are held to an exact count. Blocked words may come back in another number, which
    // costs no more than their letter case.
    if (std::any_of(guardCount.begin(), guardCount.end(), [](int count) { return count != 1; }))
        return std::nullopt;
    // Searched in the masked text, the one the library received, because folding has already
    // changed the dictated line.
    const auto dictated = occurrences(masked);
    std::array<size_t, kBlockedWords.size()> used {};
    QString restored;
    restored.reserve(result.size());
    qsizetype copied = 0;
    for (const Sentinel& sentinel : found) {
        QString word;
        if (sentinel.blocked && sentinel.index >= 0 && sentinel.index < int(kBlockedWords.size())) {
            const size_t i = size_t(sentinel.index);
            // With "First" and "first" dictated and two sentinels back, they are handed out in
            // that order. With only one back there is no telling which it was, so it becomes
            // "first".
            word = int(dictated[i].size()) == blockedCount[i] ? dictated[i][used[i]++] : kBlockedWords[i];
        } else if (!sentinel.blocked && sentinel.index >= 0 && sentinel.index < int(guards.size())) {
            word = guards[size_t(sentinel.index)].second;
        } else {
            // A sentinel with an unknown index stays in the text, and the check for leftover marks
            // below then rejects the line.
            continue;
        }
        restored += QStringView(result).mid(copied, sentinel.start - copied);
        restored += word;
        copied = sentinel.end;
    }
    restored += QStringView(result).mid(copied);
    if (restored.contains(kSentinelMark))
        return std::nullopt;
    return restored;
}

// The neighbours are only looked at, not consumed, so "1 / 2 / 3" closes up to "1/2/3" in one
// pass. A spaced full stop joins before a lower-case letter or digit, as in "example . com"; "end
// . Next" is left to the rule after it and becomes "end. Next".
QString joinSymbols(QString text)
{
    static const std::array<std::pair<Regex, QString>, 6> rules {{
        // A colon or full stop with a blank after it and none before ends a clause or a
        // sentence: "the agenda: 2 items", "We ordered 5. 2 arrived" are never joined.
        {Regex(QStringLiteral("(?<=\\S)(?: +: *|:)(?=\\d)")), QStringLiteral(":")},
        {Regex(QStringLiteral("(?<=\\S) *: +(?=\\S)")), QStringLiteral(": ")},
        {Regex(QStringLiteral("(?<=\\S) */ *(?=\\S)")), QStringLiteral("/")},
        {Regex(QStringLiteral("(?<=\\S)(?: +\\. *|\\.)(?=[a-z0-9])")), QStringLiteral(".")},
        {Regex(QStringLiteral("(?<=\\S) +\\.")), QStringLiteral(".")},
        {Regex(QStringLiteral("(?i)\\b(localhost) +(?=\\d)")), QStringLiteral("$1:")},
    }};
    // The order counts: the first rule makes "3 : 30" into "3:30", but if the second ran before
    // it, the result would be "3: 30", which the first no longer joins.
    for (const auto& [pattern, replacement] : rules)
        text = pattern.replaceAllTemplate(text, replacement);
    return text;
}

QString normalizeLine(const QString& line, bool convertSymbols)
{
    qsizetype bodyStart = 0;
    while (bodyStart < line.size() && Text::isWhitespaceOrNewline(line.at(bodyStart).unicode()))
        ++bodyStart;
    // A blank or empty line has nothing to normalize and keeps its whitespace.
    if (bodyStart == line.size())
        return line;
    const QString indentation = line.left(bodyStart);
    QString body = line.mid(bodyStart);

    // A run of blanks (left where a filler was taken out) must not split a number.
    static const Regex blankRun(QStringLiteral("  +"));
    body = blankRun.replaceAll(body, QStringLiteral(" "));
    body = SpokenNumberFolding::foldDigitRuns(SpokenNumberFolding::foldMagnitudes(body));
    // The flag is inverted here: with conversion off, every symbol word is masked.
    const auto [masked, guards] = maskGuardedWords(body, !convertSymbols);
    const std::optional<QString> restored = restore(TextProcessing::normalizeSentence(masked), masked, guards);
    // The original line is returned, so the folding and the squeezed blanks are undone as well.
    if (!restored)
        return line;
    QString result = *restored;
    static const Regex percentGap(QStringLiteral("(?<=\\d) +%"));
    // Runs with symbol conversion off too, so "5 %" is closed up to "5%" either way.
    result = percentGap.replaceAll(result, QStringLiteral("%"));
    result = WrittenClockTimes::apply(result);
    if (convertSymbols)
        result = joinSymbols(result);
    return indentation + result;
}

} // namespace

QString apply(const QString& text, bool convertSymbols)
{
    installRules();
    // Each line goes alone, so no number is joined across a line feed, and a line that has to be
    // left as it was doesn't hold back the others.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = normalizeLine(line, convertSymbols);
    return lines.join(QLatin1Char('\n'));
}

} // namespace InverseTextNormalizer
