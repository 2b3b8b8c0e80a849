/*
 * Cuts text into leading, core and trailing parts that, joined in that order, give the piece back.
 * Characters are tested as whole code points, so no cut falls inside a surrogate pair.
 */
#include "Engine/Formatting/WordPieces.h"

#include <QChar>

namespace WordPieces {

WordPiece cut(const QString& piece, const std::function<bool(char32_t)>& startsCore,
    const std::function<bool(char32_t)>& endsCore)
{
    WordPiece result;
    result.text = piece;
    // Code point boundaries in UTF-16 offsets.
    std::vector<std::pair<int, char32_t>> points;
    // An unpaired surrogate is kept as a code point of its own, one unit wide.
    for (int k = 0; k < piece.size();) {
        char32_t c = piece.at(k).unicode();
        int width = 1;
        if (QChar::isHighSurrogate(c) && k + 1 < piece.size() && piece.at(k + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(piece.at(k), piece.at(k + 1));
            width = 2;
        }
        points.emplace_back(k, c);
        k += width;
    }
    size_t first = 0;
    while (first < points.size() && !startsCore(points[first].second))
        ++first;
    if (first == points.size()) {
        result.leading = piece;
        return result;
    }
    const int coreStart = points[first].first;
    result.leading = piece.left(coreStart);
    int coreEnd = -1;
    // The test runs before the decrement, so the first core character is examined too and the
    // unsigned index cannot wrap.
    for (size_t k = points.size(); k-- > first;) {
        if (endsCore(points[k].second)) {
            // With letter tests, "(don't)," has coreStart 1 and coreEnd 6: core "don't", trailing
            // "),".
            coreEnd = k + 1 < points.size() ? points[k + 1].first : int(piece.size());
            break;
        }
    }
    if (coreEnd < 0) {
        result.trailing = piece.mid(coreStart);
        return result;
    }
    result.core = piece.mid(coreStart, coreEnd - coreStart);
    result.trailing = piece.mid(coreEnd);
    return result;
}

QStringList splitAtSpaces(const QString& line)
{
    return line.split(QLatin1Char(' '));
}

} // namespace WordPieces
