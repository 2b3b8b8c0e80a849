/*
 * Reduces texts to comparable forms and scores them by edit distance. Spelling is compared on the
 * squished characters; sound is compared on keys built from those characters, in which similar
 * consonants share a letter. Both scores run from 0 to 1, and an empty form scores 0.
 */
#include "Engine/Vocabulary/TermSimilarity.h"

#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <vector>

namespace {

// NOTE: only the letters a to z have key letters; vowels count at position 0 alone.
QChar keyLetter(const QString& character, int position)
{
    // A character of several UTF-16 units, such as a letter followed by a combining accent, adds
    // nothing to the key.
    if (character.size() != 1)
        return {};
    switch (character.at(0).unicode()) {
    case 'b':
    case 'p':
        return QLatin1Char('p');
    case 'f':
    case 'v':
        return QLatin1Char('f');
    case 'c':
    case 'g':
    case 'j':
    case 'k':
    case 'q':
    case 'x':
        return QLatin1Char('k');
    case 'd':
    case 't':
        return QLatin1Char('t');
    case 's':
    case 'z':
        return QLatin1Char('s');
    case 'm':
    case 'n':
        return QLatin1Char('n');
    case 'l':
        return QLatin1Char('l');
    case 'r':
        return QLatin1Char('r');
    case 'a':
    case 'e':
    case 'i':
    case 'o':
    case 'u':
        return position == 0 ? QLatin1Char('a') : QChar();
    default:
        return {};
    }
}

// "nrfn" against "nrf" is one edit over four letters, so 0.75. The empty check also keeps the
// division from meeting a zero length.
double keySimilarity(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return 0;
    const int distance = TermSimilarity::levenshtein(Text::graphemes(a), Text::graphemes(b));
    return 1.0 - double(distance) / double(std::max(a.size(), b.size()));
}

} // namespace

namespace TermSimilarity {

QString squish(const QString& text)
{
    // Working on code points keeps letters outside the basic plane whole, where single UTF-16
    // units would split them.
    std::u32string kept;
    for (char32_t codePoint : Text::lowercased(text).toStdU32String()) {
        if (Text::isAlphanumeric(codePoint))
            kept.push_back(codePoint);
    }
    return QString::fromStdU32String(kept);
}

QStringList normalizedWords(const QString& text)
{
    QStringList words;
    std::u32string current;
    for (char32_t codePoint : Text::lowercased(text).toStdU32String()) {
        if (Text::isAlphanumeric(codePoint)) {
            current.push_back(codePoint);
            continue;
        }
        if (!current.empty())
            words.append(QString::fromStdU32String(current));
        current.clear();
    }
    // The last word has no separator after it to trigger the append in the loop.
    if (!current.empty())
        words.append(QString::fromStdU32String(current));
    return words;
}

double squishedSimilarity(const QString& a, const QString& b)
{
    return characterSimilarity(Text::graphemes(squish(a)), Text::graphemes(squish(b)));
}

// In "mirvain", m gives n, r stays, v gives f and n stays: "nrfn". Skipped vowels do not break a
// run, so "mimic" gives "nk". Positions count in the squished text, so a vowel that begins a later
// word is skipped as well.
QString phoneticKey(const QString& text)
{
    QString key;
    const QStringList characters = Text::graphemes(squish(text));
    for (int position = 0; position < characters.size(); ++position) {
        const QChar letter = keyLetter(characters[position], position);
        if (!letter.isNull() && (key.isEmpty() || key.back() != letter))
            key.append(letter);
    }
    return key;
}

double phoneticSimilarity(const QString& original, const QString& replacement)
{
    const QString target = phoneticKey(replacement);
    if (target.isEmpty())
        return 0;
    QStringList candidates {original};
    const QStringList words = normalizedWords(original);
    // The shortened candidates catch a neighbor drawn into the span: "the mirvane" has the key
    // "tnrfn", 0.8 against "nrfn", but 1.0 without its first word. A single word would leave
    // nothing to compare.
    if (words.size() >= 2) {
        candidates.append(words.mid(1).join(QLatin1Char(' ')));
        candidates.append(words.first(words.size() - 1).join(QLatin1Char(' ')));
    }
    double best = 0;
    for (const QString& candidate : candidates)
        best = std::max(best, keySimilarity(phoneticKey(candidate), target));
    return best;
}

} // namespace TermSimilarity
