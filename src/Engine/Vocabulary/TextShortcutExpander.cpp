/*
 * Expands shortcuts by turning each phrase into a whole-word pattern and running the patterns one
 * after another over the text, longest phrase first.
 */
#include "Engine/Vocabulary/TextShortcutExpander.h"

#include "Platform/Foundation/Regex.h"
#include "Platform/Foundation/Text.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace TextShortcutExpander {

QString apply(const QString& text, const QList<TextShortcut>& shortcuts)
{
    if (shortcuts.isEmpty())
        return text;

    struct Candidate
    {
        // Points into the caller's list, which outlives this call, so sorting moves no shortcut
        // texts.
        const TextShortcut* shortcut;
        int length;
    };
    std::vector<Candidate> candidates;
    for (const TextShortcut& shortcut : shortcuts) {
        if (!Text::trimmedSpacesAndTabs(shortcut.spoken).isEmpty())
            candidates.push_back({&shortcut, Text::graphemeCount(shortcut.spoken)});
    }
    // With "my email" first, "my email address" would lose its beginning and no longer match.
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.length > b.length; });

    // Text inserted for one phrase can itself be expanded by a later one.
    QString current = text;
    for (const Candidate& candidate : candidates) {
        const std::optional<WholeWordPattern> pattern = boundaryRegex(candidate.shortcut->spoken);
        if (pattern)
            current = pattern->replaceAll(current, candidate.shortcut->replacement);
    }
    return current;
}

std::optional<WholeWordPattern> boundaryRegex(const QString& phrase)
{
    const QStringList pieces = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    // Pieces are escaped before joining, so a dot in a phrase stays literal while the \s+ between
    // pieces keeps its meaning.
    QStringList escaped;
    for (const QString& piece : pieces)
        escaped.append(Regex::escaped(piece));
    return WholeWordPattern::compile(escaped.join(QStringLiteral("\\s+")));
}

} // namespace TextShortcutExpander
