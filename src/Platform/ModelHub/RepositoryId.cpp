/*
 * Splits "owner/name" at the slash and accepts it only when there are exactly two parts and
 * isBareName() takes both; anything else gives no value rather than a corrected one.
 */
#include "Platform/ModelHub/RepositoryId.h"

#include "Platform/Foundation/Text.h"

#include <QStringList>

namespace {

bool isBareName(const QString& part)
{
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return false;
    for (const QChar character : part) {
        const char32_t c = character.unicode();
        const bool allowed = Text::isAsciiLetter(c) || Text::isAsciiDigit(c) || c == U'.' || c == U'_' || c == U'-';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

std::optional<RepositoryId> RepositoryId::parse(const QString& text)
{
    // Empty parts are kept, so "a/b/" gives three parts and is refused.
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 2 || !isBareName(parts.at(0)) || !isBareName(parts.at(1)))
        return std::nullopt;
    return RepositoryId {parts.at(0), parts.at(1)};
}
