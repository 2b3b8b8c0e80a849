/*
 * Checks each character of a typed number before Qt converts it, because Qt's own parsers accept
 * more, such as surrounding white space or an exponent.
 */
#include "Engine/Day/DecimalText.h"

#include "Platform/Foundation/Text.h"

#include <cmath>

namespace DecimalText {

std::optional<qint64> integer(const QString& text)
{
    const qsizetype first = !text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) ? 1 : 0;
    // Catches an empty text (0 == 0) and a lone sign (1 == 1).
    if (first == text.size())
        return std::nullopt;
    for (qsizetype i = first; i < text.size(); ++i) {
        if (!Text::isAsciiDigit(text[i].unicode()))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Digits alone don't guarantee a fit: "9223372036854775808" passes the loop but overflows
    // qint64 and gives nullopt.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> floating(const QString& text)
{
    qsizetype i = !text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) ? 1 : 0;
    int digits = 0;
    int points = 0;
    for (; i < text.size(); ++i) {
        if (Text::isAsciiDigit(text[i].unicode()))
            ++digits;
        else if (text[i] == QLatin1Char('.') && points == 0)
            ++points;
        else
            return std::nullopt;
    }
    // Refuses "." and "-.", while "5." and ".5" pass with their one digit.
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace DecimalText
