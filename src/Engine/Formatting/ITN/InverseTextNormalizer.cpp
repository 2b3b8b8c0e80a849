#include "Engine/Formatting/ITN/InverseTextNormalizer.h"

#include "Engine/Formatting/ITN/SpokenNumberFolding.h"
#include "Engine/Formatting/WordPieces.h"
#include "Platform/Foundation/Regex.h"
#include "Platform/TextNormalization/TextProcessing.h"

#include <QStringList>

#include <array>
#include <mutex>
#include <utility>
#include <vector>

namespace InverseTextNormalizer {

namespace {

// NOTE: a blocked word's index is part of its sentinel; the order must not change.
const std::array<QString, 15> kBlockedWords {"first", "second", "third", "fourth", "fifth", "sixth", "seventh",
    "eighth", "ninth", "one", "thousand", "lakh", "crore", "million", "billion"};

const QStringList kSymbolWords {"period", "dash", "colon", "semicolon", "pipe", "slash", "backslash", "dot", "plus",
    "hash", "equals", "asterisk", "underscore", "tilde", "ampersand", "caret"};

const QStringList kDeterminers {"a", "an", "the", "this", "that", "these", "those", "my", "your", "his", "her", "its",
    "our", "their", "each", "every", "some", "any", "no", "one"};

// A private-use character that dictated text never holds.
const QChar kSentinelMark(0xF8FE);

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
    std::call_once(installed, [] {
        for (int i = 0; i < int(kBlockedWords.size()); ++i)
            TextProcessing::addRule(kBlockedWords[i], blockedSentinel(i));
    });
}

QString wordOf(const QString& piece)
{
    return WordPieces::cut(piece, WordPieces::isLetterOrDigit, WordPieces::isLetterOrDigit).core;
}

bool isSwallowedArticle(const QString& word, const QString& next)
{
    if (word != QLatin1String("a") && word != QLatin1String("an"))
        return false;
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
        const bool guarded = (kSymbolWords.contains(w) && (maskAllSymbols || kDeterminers.contains(prev)))
            || w == QLatin1String("at") || isSwallowedArticle(w, next);
        if (!guarded)
            continue;
        const QString sentinel = guardSentinel(int(guards.size()));
        guards.emplace_back(sentinel, words[i]);
        pieces[i].replace(words[i], sentinel);
    }
    return {pieces.join(QLatin1Char(' ')), guards};
}

// The dictated forms of blocked word `index`, whole words in any letter case, in order.
std::vector<QString> occurrences(int index, const QString& text)
{
    static const std::vector<Regex> patterns = [] {
        std::vector<Regex> compiled;
        for (const QString& word : kBlockedWords)
            compiled.emplace_back(QStringLiteral("(?i)\\b") + Regex::escaped(word) + QStringLiteral("\\b"));
        return compiled;
    }();
    std::vector<QString> found;
    const Regex& pattern = patterns[size_t(index)];
    if (!pattern.isValid())
        return found;
    for (const Regex::Match& match : pattern.allMatches(text))
        found.push_back(match.captured());
    return found;
}

QString restoreBlockedWords(QString result, const QString& masked)
{
    for (int i = 0; i < int(kBlockedWords.size()); ++i) {
        const QString sentinel = blockedSentinel(i);
        const int count = int(result.count(sentinel));
        if (count == 0)
            continue;
        const std::vector<QString> dictated = occurrences(i, masked);
        if (int(dictated.size()) != count) {
            result.replace(sentinel, kBlockedWords[i]);
            continue;
        }
        qsizetype from = 0;
        for (const QString& word : dictated) {
            const qsizetype at = result.indexOf(sentinel, from);
            result.replace(at, sentinel.size(), word);
            from = at + word.size();
        }
    }
    return result;
}

QString joinSymbols(QString text)
{
    static const std::array<std::pair<Regex, QString>, 6> rules {{
        {Regex(QStringLiteral("(?<=\\S) *: *(?=\\d)")), QStringLiteral(":")},
        {Regex(QStringLiteral("(?<=\\S) *: +(?=\\S)")), QStringLiteral(": ")},
        {Regex(QStringLiteral("(?<=\\S) */ *(?=\\S)")), QStringLiteral("/")},
        {Regex(QStringLiteral("(?<=\\S) *\\. *(?=[a-z0-9])")), QStringLiteral(".")},
        {Regex(QStringLiteral("(?<=\\S) +\\.")), QStringLiteral(".")},
        {Regex(QStringLiteral("(?i)\\b(localhost) +(?=\\d)")), QStringLiteral("$1:")},
    }};
    for (const auto& [pattern, replacement] : rules)
        text = pattern.replaceAllTemplate(text, replacement);
    return text;
}

QString normalizeLine(const QString& line, bool convertSymbols)
{
    qsizetype bodyStart = 0;
    while (bodyStart < line.size() && line.at(bodyStart).isSpace())
        ++bodyStart;
    if (bodyStart == line.size())
        return line;
    const QString indentation = line.left(bodyStart);
    QString body = line.mid(bodyStart);

    body = SpokenNumberFolding::foldDigitRuns(SpokenNumberFolding::foldMagnitudes(body));
    const auto [masked, guards] = maskGuardedWords(body, !convertSymbols);
    QString result = TextProcessing::normalizeSentence(masked);
    result = restoreBlockedWords(result, masked);
    for (const auto& [sentinel, word] : guards) {
        if (result.count(sentinel) != 1)
            return line;
        result.replace(sentinel, word);
    }
    if (result.contains(kSentinelMark))
        return line;
    static const Regex percentGap(QStringLiteral("(?<=\\d) +%"));
    result = percentGap.replaceAll(result, QStringLiteral("%"));
    if (convertSymbols)
        result = joinSymbols(result);
    return indentation + result;
}

} // namespace

QString apply(const QString& text, bool convertSymbols)
{
    installRules();
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = normalizeLine(line, convertSymbols);
    return lines.join(QLatin1Char('\n'));
}

} // namespace InverseTextNormalizer
