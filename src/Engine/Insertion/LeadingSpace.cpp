/*
 * Decides from a field's text and caret whether a pasted text needs a space in front.
 * characterBefore cuts out what precedes the caret, and isNeeded weighs its first code point
 * against that of the text.
 */
#include "Engine/Insertion/LeadingSpace.h"

#include <QList>

namespace {

char32_t firstCodePoint(const QString& text)
{
    // Two UTF-16 units hold any single code point, so a long text is not converted whole.
    const QList<uint> codePoints = text.left(2).toUcs4();
    return codePoints.isEmpty() ? 0 : char32_t(codePoints.first());
}

bool opens(char32_t c)
{
    // A straight quote may open or close; taken as opening, it adds nothing where unsure.
    if (c == U'"' || c == U'\'' || c == U'`')
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote;
}

} // namespace

std::optional<QString> LeadingSpace::characterBefore(
    const std::optional<QString>& value, const std::optional<TextRange>& selection)
{
    if (!value || !selection)
        return std::nullopt;
    const qint64 caret = selection->location;
    if (caret < 0 || caret > value->size())
        return std::nullopt;
    if (caret == 0)
        return QString();
    qint64 start = caret - 1;
    // Keeps a surrogate pair whole: with the caret at 2 after one emoji, start moves from 1 to 0
    // and both units are returned.
    if (start > 0 && value->at(start).isLowSurrogate() && value->at(start - 1).isHighSurrogate())
        --start;
    return value->mid(start, caret - start);
}

bool LeadingSpace::isNeeded(const std::optional<QString>& before, const QString& text)
{
    if (!before || before->isEmpty() || text.isEmpty())
        return false;
    const char32_t last = firstCodePoint(*before);
    if (QChar::isSpace(last) || opens(last))
        return false;
    return QChar::isLetterOrNumber(firstCodePoint(text));
}
