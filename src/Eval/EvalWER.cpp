/*
 * Splits both texts into comparable words, then counts the edits between them. score fills a table
 * of smallest edit counts and walks back through it to split the total into substitutions,
 * deletions and insertions.
 */
#include "Eval/EvalWER.h"

#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <vector>

namespace EvalWER {

namespace {

constexpr QChar kApostrophe = QLatin1Char('\'');

// The first code point decides for the whole grapheme, so a letter keeps its combining marks.
bool extendsToken(const QString& character)
{
    if (character == kApostrophe)
        return true;
    const char32_t first = character.toUcs4().value(0);
    return Text::isLetter(first) || Text::isNumber(first);
}

// "'tis" becomes "tis", "don't" stays whole, and a token of nothing but apostrophes is dropped.
// NFC makes composed and decomposed accents compare equal.
void closeToken(QString& token, QStringList& tokens)
{
    qsizetype start = 0;
    qsizetype end = token.size();
    while (start < end && token[start] == kApostrophe)
        ++start;
    while (end > start && token[end - 1] == kApostrophe)
        --end;
    if (end > start)
        tokens.append(Text::nfc(token.mid(start, end - start)));
    token.clear();
}

} // namespace

QStringList normalize(const QString& text)
{
    QString lowered = Text::lowercased(text);
    lowered.replace(QChar(0x2019), kApostrophe);
    QStringList tokens;
    QString token;
    for (const QString& character : Text::graphemes(lowered)) {
        if (extendsToken(character))
            token += character;
        else
            closeToken(token, tokens);
    }
    // The last word has no separator after it to close it.
    closeToken(token, tokens);
    return tokens;
}

Score score(const QString& reference, const QString& hypothesis)
{
    const QStringList r = normalize(reference);
    const QStringList h = normalize(hypothesis);
    const qsizetype n = r.size();
    const qsizetype m = h.size();
    // d[i][j] is the fewest edits that turn the first i reference words into the first j heard
    // words.
    std::vector<std::vector<qint64>> d(std::size_t(n + 1), std::vector<qint64>(std::size_t(m + 1)));
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = i;
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = j;
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const qint64 cost = r[i - 1] == h[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
        }
    }

    Score result;
    result.refWords = n;
    qsizetype i = n;
    qsizetype j = m;
    // "a b c" against "a x c d" walks back as insertion of d, match, substitution of b, match: 2
    // errors over 3 reference words.
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] && r[i - 1] == h[j - 1]) {
            --i;
            --j;
        } else if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + 1) {
            ++result.substitutions;
            --i;
            --j;
        } else if (i > 0 && d[i][j] == d[i - 1][j] + 1) {
            ++result.deletions;
            --i;
        } else {
            ++result.insertions;
            --j;
        }
    }
    return result;
}

} // namespace EvalWER
