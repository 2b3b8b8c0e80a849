/*
 * Builds the style cards, each pairing its display text with a ready style. Each card is a
 * function-local static, built on the first call and then shared by const reference, so its style
 * is fetched on first use.
 */
#include "Engine/Personalization/StyleCardSpec.h"

#include "Engine/Personalization/AppCatalog.h"

const StyleCardSpec& StyleCardSpec::formal()
{
    static const StyleCardSpec card {QStringLiteral("formal"), QStringLiteral("Formal"),
        QStringLiteral("Capitals · full stop at the end"), FormattingStyle::standard()};
    return card;
}

const StyleCardSpec& StyleCardSpec::casual()
{
    static const StyleCardSpec card {QStringLiteral("casual"), QStringLiteral("Casual"),
        QStringLiteral("Capitals · no full stop"), AppCatalog::Recipe::chat()};
    return card;
}

const StyleCardSpec& StyleCardSpec::veryCasual()
{
    // The id is camel case while the shown name is lower case with a space; selection goes by the
    // id, so the name can change without affecting it.
    static const StyleCardSpec card {QStringLiteral("veryCasual"), QStringLiteral("very casual"),
        QStringLiteral("no capitals · no full stop"), AppCatalog::Recipe::lowercase()};
    return card;
}

const StyleCardSpec& StyleCardSpec::code()
{
    static const StyleCardSpec card {QStringLiteral("code"), QStringLiteral("Code"),
        QStringLiteral("Casing as spoken · code mode"), AppCatalog::Recipe::code()};
    return card;
}
