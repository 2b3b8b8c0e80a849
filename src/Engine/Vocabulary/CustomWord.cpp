/*
 * Builds dictionary entries and turns them into JSON objects and back. Reading is all or nothing:
 * a value that is no object, an id that does not decode or one bad alias gives no entry at all,
 * which lets a list loader keep the raw element instead of a half-read word.
 */
#include "Engine/Vocabulary/CustomWord.h"

#include "Platform/Foundation/JsonCoding.h"

#include <QJsonArray>

CustomWord CustomWord::make(const QString& canonical, const QStringList& aliases)
{
    return CustomWord {QUuid::createUuid(), canonical, aliases};
}

QJsonObject CustomWord::toJson() const
{
    return QJsonObject {
        {QStringLiteral("id"), JsonCoding::encodeUuid(id)},
        {QStringLiteral("canonical"), canonical},
        {QStringLiteral("aliases"), QJsonArray::fromStringList(aliases)},
    };
}

std::optional<CustomWord> CustomWord::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue canonical = object.value(QStringLiteral("canonical"));
    const QJsonValue aliases = object.value(QStringLiteral("aliases"));
    // A missing key reads as an undefined value, neither string nor array, so this test covers
    // absence too.
    if (!id.isString() || !canonical.isString() || !aliases.isArray())
        return std::nullopt;
    const std::optional<QUuid> uuid = JsonCoding::decodeUuid(id.toString());
    if (!uuid)
        return std::nullopt;
    CustomWord word {*uuid, canonical.toString(), {}};
    // An empty array passes and gives a word without aliases.
    for (const QJsonValue& alias : aliases.toArray()) {
        if (!alias.isString())
            return std::nullopt;
        word.aliases.append(alias.toString());
    }
    return word;
}
