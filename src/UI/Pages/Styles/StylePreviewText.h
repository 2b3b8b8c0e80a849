#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct FormattingStyle;

// A card's sample as the card's style writes it, character by character, with the characters
// the cards differ in marked: the capital that starts each sentence and the closing full stop.
struct StylePreview
{
    QStringList characters;
    QList<bool> marked;

    bool operator==(const StylePreview&) const = default;

    QString text() const { return characters.join(QString()); }
    QString markedCharacters() const;
};

// Previews built by the same rule-based cleanup dictation runs, cached for the process.
// NOTE: main thread only.
namespace StylePreviewText {

StylePreview build(const QString& source, const FormattingStyle& style);
// The style a preview is cleaned with: the card's, with the hidden options on and digits and
// spoken symbols off, so a sample never turns into figures.
FormattingStyle previewStyle(const FormattingStyle& style);
StylePreview highlight(const QString& cleaned, const FormattingStyle& style);
// Distinct previews built so far.
int cachedCount();

} // namespace StylePreviewText
