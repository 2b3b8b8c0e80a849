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

    struct Candidate {
        const TextShortcut* shortcut;
        int length;
    };
    std::vector<Candidate> candidates;
    for (const TextShortcut& shortcut : shortcuts) {
        if (!Text::trimmedSpacesAndTabs(shortcut.spoken).isEmpty())
            candidates.push_back({ &shortcut, Text::graphemeCount(shortcut.spoken) });
    }
    std::stable_sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.length > b.length; });

    QString current = text;
    for (const Candidate& candidate : candidates) {
        const std::optional<Regex> regex = boundaryRegex(candidate.shortcut->spoken);
        if (regex)
            current = regex->replaceAll(current, candidate.shortcut->replacement);
    }
    return current;
}

std::optional<Regex> boundaryRegex(const QString& phrase)
{
    const QStringList pieces = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    QStringList escaped;
    for (const QString& piece : pieces)
        escaped.append(Regex::escaped(piece));
    Regex regex(QStringLiteral("(?<![\\p{L}\\p{N}])") + escaped.join(QStringLiteral("\\s+"))
            + QStringLiteral("(?![\\p{L}\\p{N}])"),
        Regex::CaseInsensitive);
    if (!regex.isValid())
        return std::nullopt;
    return regex;
}

} // namespace TextShortcutExpander
