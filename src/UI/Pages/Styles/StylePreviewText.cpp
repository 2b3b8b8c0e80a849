/*
 * Turns a sample into the characters a style would produce, with a parallel list saying which ones
 * to emphasise. A build first looks in a process-wide cache; on a miss it adjusts the style,
 * cleans the source with the shared formatter, marks the result and stores it. Cleaning and
 * marking use the same adjusted style, so the marks describe the text actually shown.
 */
#include "UI/Pages/Styles/StylePreviewText.h"

#include "Engine/Formatting/DeterministicFormatter.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Platform/Foundation/Text.h"

#include <QHash>

QString StylePreview::markedCharacters() const
{
    QString result;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (marked.value(i))
            result += characters.at(i);
    }
    return result;
}

namespace StylePreviewText {

namespace {

// Entries are not removed, so the cache grows with the number of distinct keys. There is no lock
// around it.
QHash<QString, StylePreview>& cache()
{
    static QHash<QString, StylePreview> entries;
    return entries;
}

// The fields that can change the cleaned text, and the source.
QString cacheKey(const QString& source, const FormattingStyle& style)
{
    // Options that previewStyle overwrites stay out of the key, so two styles differing only in
    // digits share one entry.
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringList {toString(style.capitalization), toString(style.punctuation), flag(style.codeMode),
        flag(style.spokenCommands), source}
        .join(QLatin1Char('|'));
}

bool startsWithLetter(const QString& character)
{
    const QList<uint> codePoints = character.toUcs4();
    return !codePoints.isEmpty() && Text::isLetter(codePoints.first());
}

} // namespace

FormattingStyle previewStyle(const FormattingStyle& style)
{
    FormattingStyle preview = style;
    preview.keepEmoji = true;
    preview.removeFillers = true;
    preview.numbersAsDigits = false;
    preview.spokenSymbols = false;
    return preview;
}

StylePreview highlight(const QString& cleaned, const FormattingStyle& style)
{
    StylePreview preview;
    preview.characters = Text::graphemes(cleaned);
    preview.marked = QList<bool>(preview.characters.size(), false);
    if (style.capitalization == FormattingStyle::Capitalization::sentence && !style.codeMode) {
        bool sentenceStart = true;
        // The flag stays set across spaces, quotes and digits until a letter takes the mark. In
        // "Buy oat milk. Book the dentist for Tuesday." both B's are marked, but not the T.
        for (qsizetype i = 0; i < preview.characters.size(); ++i) {
            const QString& character = preview.characters.at(i);
            if (sentenceStart && startsWithLetter(character)) {
                preview.marked[i] = true;
                sentenceStart = false;
            }
            if (character == QLatin1String(".") || character == QLatin1String("!") || character == QLatin1String("?"))
                sentenceStart = true;
        }
    }
    // Ending in a full stop proves the text isn't empty, which last() requires.
    if (style.punctuation == FormattingStyle::Punctuation::full && cleaned.endsWith(QLatin1Char('.')))
        preview.marked.last() = true;
    return preview;
}

StylePreview build(const QString& source, const FormattingStyle& style)
{
    const QString key = cacheKey(source, style);
    const auto found = cache().constFind(key);
    if (found != cache().constEnd())
        return *found;
    const FormattingStyle preview = previewStyle(style);
    const QString cleaned = DeterministicFormatter::clean(source, preview, {}, false);
    const StylePreview built = highlight(cleaned, preview);
    cache().insert(key, built);
    return built;
}

int cachedCount()
{
    return int(cache().size());
}

} // namespace StylePreviewText
