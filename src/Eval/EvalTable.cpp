/*
 * Formats the cells and rates of the evaluation reports; padding and cutting both measure with
 * width, so columns follow graphemes and not UTF-16 units.
 */
#include "Eval/EvalTable.h"

#include "Platform/Foundation/Text.h"

namespace EvalTable {

int width(const QString& text)
{
    return Text::graphemeCount(text);
}

QString padded(const QString& text, int columns)
{
    const int length = width(text);
    return length >= columns ? text : text + QString(columns - length, QLatin1Char(' '));
}

QString fitted(const QString& text, int columns)
{
    return width(text) > columns ? Text::graphemePrefix(text, columns) : padded(text, columns);
}

double caseRate(const EvalWER::Score& score)
{
    if (score.refWords > 0)
        return double(score.errors()) / double(score.refWords);
    return score.errors() != 0 ? 1.0 : 0.0;
}

QString percent(double rate)
{
    // One error in 8 words is 0.125 and prints as "12.5%". Many insertions can push a rate above
    // 100%.
    return QString::asprintf("%.1f%%", rate * 100.0);
}

QString normalizedLine(const QString& text)
{
    return EvalWER::normalize(text).join(QLatin1Char(' '));
}

} // namespace EvalTable
