/*
 * Swaps the custom words found in a text for markers and later turns the markers back into the
 * spellings. protect() works on one snapshot of the vocabulary and returns the masked text with
 * its map, which the caller hands to restore() along with the cleaned text. restore() accepts only
 * a text that has each marker exactly once; otherwise it gives up the whole cleanup and returns
 * the original.
 */
#include "Engine/Vocabulary/CustomTermPreserver.h"

#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/WholeWordPattern.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Regex.h"
#include "Platform/Foundation/Text.h"

#include <QSet>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr QChar markerEdge(0xF8FF);

// Longest first by user-perceived characters; ties in a fixed order so runs are repeatable.
std::vector<QString> usableSpellings(const QList<CustomWord>& words)
{
    // Duplicates are dropped by exact text, so spellings that differ only in case both stay.
    QSet<QString> unique;
    for (const CustomWord& word : words) {
        if (!Text::trimmedWhitespaceAndNewlines(word.canonical).isEmpty())
            unique.insert(word.canonical);
    }
    std::vector<std::pair<int, QString>> sized;
    for (const QString& spelling : unique)
        sized.emplace_back(Text::graphemeCount(spelling), spelling);
    // A long spelling must be masked before a shorter one it contains: with "New York" masked
    // first, "New York City" would no longer be found. The second sort key is needed because a
    // QSet has no fixed iteration order.
    std::sort(sized.begin(), sized.end(),
        [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    std::vector<QString> spellings;
    for (auto& entry : sized)
        spellings.push_back(std::move(entry.second));
    return spellings;
}

} // namespace

CustomTermPreserver::CustomTermPreserver(const CustomVocabularyStore& store)
    : m_store(store)
{
}

QString CustomTermPreserver::marker(int number)
{
    // The closing edge keeps the numbers apart: marker 1 is not found inside marker 11, since an
    // edge has to follow its digit.
    return markerEdge + QString::number(number) + markerEdge;
}

CustomTermPreserver::Protected CustomTermPreserver::protect(const QString& text) const
{
    Protected result {text, {}};
    const std::vector<QString> spellings = usableSpellings(m_store.snapshot());

    // The markers placed so far, in the current text. A spelling that matches inside one (a
    // spelling of digits matches a marker's number) would destroy it.
    std::vector<WholeWordPattern::Range> markers;
    const auto insideMarker = [&markers](const WholeWordPattern::Range& match) {
        return std::any_of(markers.begin(), markers.end(), [&match](const WholeWordPattern::Range& placed) {
            return match.start < placed.end && placed.start < match.end;
        });
    };

    int counter = 0;
    for (const QString& spelling : spellings) {
        const std::optional<WholeWordPattern> pattern = WholeWordPattern::compile(Regex::escaped(spelling));
        if (!pattern)
            continue;
        // Matched against the text as masked so far, so the letters of a word already replaced
        // cannot match again.
        const std::vector<WholeWordPattern::Range> matches = pattern->matches(result.masked);
        // From the last match back, so the earlier positions stay valid; the last occurrence
        // therefore gets the smallest number.
        for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
            if (insideMarker(*match))
                continue;
            const QString placed = marker(counter++);
            result.map.insert(placed, spelling);
            // Markers behind the match move by the change in length. In "Mirvane and Mirvane" the
            // last word becomes marker 0 at 12 to 15; replacing the first, 7 characters by 3,
            // gives a shift of -4 and moves marker 0 to 8 to 11.
            const int shift = int(placed.size()) - (match->end - match->start);
            for (WholeWordPattern::Range& range : markers) {
                if (range.start >= match->end) {
                    range.start += shift;
                    range.end += shift;
                }
            }
            result.masked.replace(match->start, match->end - match->start, placed);
            markers.push_back({match->start, match->start + int(placed.size())});
        }
    }
    return result;
}

QString CustomTermPreserver::restore(const QString& cleaned, const MarkerMap& map, const QString& original)
{
    if (map.isEmpty())
        return cleaned;
    QString result = cleaned;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        const qsizetype at = result.indexOf(entry.key());
        // The second search starts behind the first hit and finds a doubled marker.
        if (at < 0 || result.indexOf(entry.key(), at + entry.key().size()) >= 0) {
            mlog(QStringLiteral("custom-word marker check failed — keeping pre-cleanup text."));
            return original;
        }
        result.replace(at, entry.key().size(), entry.value());
    }
    // The markers in the map are all replaced by now, so a leftover edge means a damaged or added
    // marker, or an edge character that was in the text or a spelling itself.
    if (result.contains(markerEdge))
        return original;
    return result;
}
