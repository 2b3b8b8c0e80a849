/*
 * Cuts a saved text down to a title: whitespace runs become single spaces, the text is cut at the
 * first sentence mark, and the words left are capped and trimmed.
 */
#include "UI/Pages/History/TranscriptTitle.h"

#include "Platform/Foundation/Text.h"

#include <QStringList>

namespace TranscriptTitle {

namespace {

bool isTrimmed(char32_t codePoint)
{
    return Text::isPunctuation(codePoint) || Text::isWhitespaceOrNewline(codePoint);
}

QString trimPunctuation(const QString& text)
{
    // Works on whole code points, so a character outside the 16-bit range is tested and kept as
    // one unit instead of two surrogates.
    const QList<uint> codePoints = text.toUcs4();
    qsizetype first = 0;
    qsizetype last = codePoints.size();
    while (first < last && isTrimmed(codePoints.at(first)))
        ++first;
    while (last > first && isTrimmed(codePoints.at(last - 1)))
        --last;
    const QList<uint> kept = codePoints.mid(first, last - first);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

} // namespace

QString of(const QString& text)
{
    const QString untitled = QStringLiteral("Untitled dictation");
    const QString normalized = Text::splitOnWhitespace(text).join(QLatin1Char(' '));
    if (normalized.isEmpty())
        return untitled;
    qsizetype end = normalized.size();
    // The earliest mark of the three wins: in "Wait! Is it on?" they stand at 4 and 14, so the
    // title is "Wait".
    for (const QChar mark : {QLatin1Char('.'), QLatin1Char('!'), QLatin1Char('?')}) {
        const qsizetype at = normalized.indexOf(mark);
        if (at >= 0)
            end = std::min(end, at);
    }
    QStringList words = normalized.left(end).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A text that opens with a mark, such as "...and then", leaves nothing before the cut, so the
    // whole text supplies the words.
    if (words.isEmpty())
        words = normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString title = trimPunctuation(words.mid(0, maximumWords).join(QLatin1Char(' ')));
    return title.isEmpty() ? untitled : Text::capitalizedFirst(title);
}

} // namespace TranscriptTitle
