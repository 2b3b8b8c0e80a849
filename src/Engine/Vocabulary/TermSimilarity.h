#pragma once

#include <QString>
#include <QStringList>

// How alike two spellings look and sound; the custom-word booster weighs its proposals with
// these. Pure functions over user-perceived characters.
namespace TermSimilarity {

// Lower-cased, only letters, marks and digits kept: "Mir-Vane 2!" → "mirvane2".
QString squish(const QString& text);
// Lower-cased words cut at every scalar that is no letter, mark or digit: "Don't" → don, t.
QStringList normalizedWords(const QString& text);
// Edit distance with cost 1 for an insertion, a deletion or a substitution.
int levenshtein(const QStringList& a, const QStringList& b);
// 1 − distance ÷ longer length, over the squished forms; 0 when either is empty.
double squishedSimilarity(const QString& a, const QString& b);
// `squishedSimilarity` of two texts given as their squished forms' characters (Text::graphemes).
double characterSimilarity(const QStringList& a, const QStringList& b);
// The consonant skeleton: "Mirvane" and "mir vain" both give "nrfn".
QString phoneticKey(const QString& text);
// The best key similarity of the replacement to the span, or to the span without its first or
// its last word.
double phoneticSimilarity(const QString& original, const QString& replacement);

} // namespace TermSimilarity
