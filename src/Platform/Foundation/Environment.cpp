/*
 * Reads environment variables as text, numbers or switch words. number() and flag() both start
 * from text(), and an unset variable and an unusable value both come out as absent.
 */
#include "Platform/Foundation/Environment.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <locale.h>

namespace Environment {

std::optional<QString> text(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

std::optional<double> parseNumber(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // strtod skips leading white space, so " 0.8" has to be refused here; trailing text is caught
    // by the end check below.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front())))
        return std::nullopt;
    // The user's locale must not change what a number is: "0.8" everywhere, never "0,8".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // "1.5x" stops before the last byte and "1e999" sets ERANGE, which is why errno is cleared
    // before the call.
    if (end != bytes.constData() + bytes.size() || errno == ERANGE || std::isnan(value))
        return std::nullopt;
    return value;
}

std::optional<double> number(const char* name)
{
    const auto value = text(name);
    return value ? parseNumber(*value) : std::nullopt;
}

std::optional<bool> flag(const char* name)
{
    return parseFlag(text(name));
}

std::optional<bool> parseFlag(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    // " On " becomes "on"; an empty value matches no word and is absent.
    const QString word = value->trimmed().toLower();
    if (word == QLatin1String("1") || word == QLatin1String("true") || word == QLatin1String("yes")
        || word == QLatin1String("on"))
        return true;
    if (word == QLatin1String("0") || word == QLatin1String("false") || word == QLatin1String("no")
        || word == QLatin1String("off"))
        return false;
    return std::nullopt;
}

} // namespace Environment
