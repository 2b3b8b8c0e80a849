#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A piece of a line split at single spaces, cut into the characters before its first core
// character, the core (up to its last letter or digit) and what follows.
struct WordPiece
{
    QString text;
    QString leading;
    QString core; // as written; callers lower-case it when they compare
    QString trailing;
};

namespace WordPieces {

// The core starts at the first character for which `startsCore` holds and ends at the last
// character for which `endsCore` holds at or after it; with no such end the core is empty
// and the rest is trailing.
WordPiece cut(const QString& piece, const std::function<bool(char32_t)>& startsCore,
    const std::function<bool(char32_t)>& endsCore);

// Split at single spaces, keeping empty pieces.
QStringList splitAtSpaces(const QString& line);

} // namespace WordPieces
