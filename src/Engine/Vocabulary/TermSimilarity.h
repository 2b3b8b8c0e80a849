#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

// How alike two spellings look and sound; the custom-word booster weighs its proposals with
// these. Pure functions over user-perceived characters.
namespace TermSimilarity {

// Lower-cased, only letters, marks and digits kept: "Mir-Vane 2!" → "mirvane2".
QString squish(const QString& text);
// Lower-cased words cut at every scalar that is no letter, mark or digit: "Don't" → don, t.
QStringList normalizedWords(const QString& text);
// Edit distance with cost 1 for an insertion, a deletion or a substitution, between two
// sequences of characters (or of anything compared for equality).
template <typename Sequence> int levenshtein(const Sequence& a, const Sequence& b)
{
    std::vector<int> previous(size_t(b.size()) + 1);
    std::vector<int> current(size_t(b.size()) + 1);
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (size_t i = 1; i <= size_t(a.size()); ++i) {
        current[0] = int(i);
        for (size_t j = 1; j <= size_t(b.size()); ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    return previous[size_t(b.size())];
}
// 1 − distance ÷ longer length, over the squished forms; 0 when either is empty.
double squishedSimilarity(const QString& a, const QString& b);
// `squishedSimilarity` of two texts given as their squished forms' characters (Text::graphemes),
// or as anything equal where those characters are.
template <typename Sequence> double characterSimilarity(const Sequence& a, const Sequence& b)
{
    if (a.empty() || b.empty())
        return 0;
    return 1.0 - double(levenshtein(a, b)) / double(std::max(size_t(a.size()), size_t(b.size())));
}
// The consonant skeleton: "Mirvane" and "mir vain" both give "nrfn".
QString phoneticKey(const QString& text);
// The best key similarity of the replacement to the span, or to the span without its first or
// its last word.
double phoneticSimilarity(const QString& original, const QString& replacement);

} // namespace TermSimilarity
