/*
 * Decides by word matching alone, without calling a model, whether a text seems to hold a spoken
 * self-correction. A marker phrase is enough. Otherwise the text is lowercased, cut into sentences
 * and then words, and neighbouring sentences are compared by the weekdays, clock times and
 * remaining words they mention. The word lists are function-local statics, built on first use and
 * only read afterwards.
 */
#include "Engine/Formatting/MergeGate.h"

#include "Platform/Foundation/Regex.h"
#include "Platform/Foundation/Text.h"

#include <QSet>
#include <QStringList>

#include <limits>

namespace {

const Regex& markerRegex()
{
    // The closing word boundary makes the regex go on to later alternatives, so "nope" matches
    // although "no" stands before it in the list, while "note" matches neither.
    static const Regex regex = [] {
        const QStringList markers {"no", "nope", "wait", "actually", "sorry", "instead", "rather", "i mean",
            "scratch that", "make that", "make it", "change that", "change it", "correction", "my bad", "strike that"};
        QStringList escaped;
        for (const QString& marker : markers)
            escaped << Regex::escaped(marker);
        return Regex(
            QStringLiteral("\\b(?:") + escaped.join(QLatin1Char('|')) + QStringLiteral(")\\b"), Regex::CaseInsensitive);
    }();
    return regex;
}

const QSet<QString>& weekdaySlots()
{
    static const QSet<QString> set {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    return set;
}

const QSet<QString>& spokenNumbers()
{
    static const QSet<QString> set {
        "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve"};
    return set;
}

const QSet<QString>& additiveCues()
{
    static const QSet<QString> set {"also", "too", "then", "again", "plus", "additionally"};
    return set;
}

const QSet<QString>& gateStopwords()
{
    // Words too common to show that two sentences share a subject. The lone "s" is needed because
    // tokens cuts "let's" into "let" and "s"; "am" and "pm" are listed so that two clock times
    // don't count as a shared subject.
    static const QSet<QString> set {"the", "a", "an", "and", "or", "but", "so", "on", "at", "in", "to", "for", "of",
        "with", "by", "from", "up", "out", "we", "i", "you", "he", "she", "they", "it", "me", "him", "her", "them",
        "us", "my", "your", "our", "his", "their", "its", "is", "are", "am", "was", "were", "be", "been", "will",
        "would", "can", "could", "should", "shall", "may", "might", "do", "does", "did", "have", "has", "had", "let",
        "lets", "s", "this", "that", "these", "those", "there", "ok", "okay", "yeah", "well", "um", "uh", "pm"};
    return set;
}

char32_t codePointAt(const QString& text, qsizetype index)
{
    if (text.at(index).isHighSurrogate() && index + 1 < text.size())
        return QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
    return text.at(index).unicode();
}

QStringList tokens(const QString& sentence)
{
    QStringList pieces;
    QString current;
    for (qsizetype i = 0; i < sentence.size();) {
        const char32_t codePoint = codePointAt(sentence, i);
        const qsizetype width = codePoint > 0xFFFF ? 2 : 1;
        if (Text::isLetterOrNumber(codePoint)) {
            current += sentence.mid(i, width);
        } else if (!current.isEmpty()) {
            pieces << std::exchange(current, QString());
        }
        i += width;
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

QStringList sentences(const QString& lowered)
{
    QStringList result;
    QString current;
    auto flush = [&] {
        const QString piece = Text::trimmedSpacesAndTabs(current);
        if (!piece.isEmpty())
            result << piece;
        current.clear();
    };
    for (const QChar character : lowered) {
        if (Text::isSentenceEnd(character.unicode()) || character == u'\n')
            flush();
        else
            current += character;
    }
    flush();
    return result;
}

QSet<QString> days(const QStringList& words)
{
    QSet<QString> found;
    for (const QString& word : words) {
        if (weekdaySlots().contains(word))
            found.insert(word);
    }
    return found;
}

QSet<QString> times(const QStringList& words)
{
    QSet<QString> found;
    // Starts at the second word because a time needs the word before "am" or "pm": "9 pm" arrives
    // as two tokens and is stored as "9pm".
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words.at(i) == QLatin1String("am") || words.at(i) == QLatin1String("pm"))
            found.insert(words.at(i - 1) + words.at(i));
    }
    return found;
}

bool isSmallInteger(const QString& word)
{
    bool ok = false;
    word.toLongLong(&ok, 10);
    if (!ok)
        return false;
    // toLongLong also accepts a leading sign, so the digits are checked one by one. An empty word,
    // or a number too large for 64 bits, has already failed above.
    for (const QChar character : word) {
        if (character < u'0' || character > u'9')
            return false;
    }
    return true;
}

QSet<QString> content(const QStringList& words)
{
    QSet<QString> found;
    for (const QString& word : words) {
        if (gateStopwords().contains(word) || weekdaySlots().contains(word) || spokenNumbers().contains(word)
            || isSmallInteger(word))
            continue;
        found.insert(word);
    }
    return found;
}

} // namespace

namespace MergeGate {

bool containsMarker(const QString& text)
{
    return markerRegex().contains(text);
}

bool containsRestatedCorrection(const QString& text)
{
    const QStringList parts = sentences(Text::lowercased(text));
    // Only neighbours are compared, so a text with fewer than two sentences gives false. For "The
    // call is on Thursday. Let's do the call on Friday." the day sets {thursday} and {friday}
    // differ and both sentences keep "call", so the result is true.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QStringList a = tokens(parts.at(i));
        const QStringList b = tokens(parts.at(i + 1));
        const bool additive
            = std::any_of(b.begin(), b.end(), [](const QString& word) { return additiveCues().contains(word); });
        // A cue such as "also" in the later sentence points to a second event rather than a
        // replaced one, so the pair is skipped.
        if (additive)
            continue;
        const QSet<QString> daysA = days(a);
        const QSet<QString> daysB = days(b);
        // Both sentences must name a day and the sets must differ, since the same day twice
        // corrects nothing. Times are tried only when the days don't settle it.
        bool candidate = !daysA.isEmpty() && !daysB.isEmpty() && daysA != daysB;
        if (!candidate) {
            const QSet<QString> timesA = times(a);
            const QSet<QString> timesB = times(b);
            candidate = !timesA.isEmpty() && !timesB.isEmpty() && timesA != timesB;
        }
        if (candidate && content(a).intersects(content(b)))
            return true;
    }
    return false;
}

bool passes(const QString& text)
{
    return containsMarker(text) || containsRestatedCorrection(text);
}

} // namespace MergeGate
