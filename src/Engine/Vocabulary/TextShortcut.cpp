/*
 * Creates shortcuts and converts them to and from JSON objects. Reading takes back what writing
 * produces and gives no shortcut when a field or the id does not read.
 */
#include "Engine/Vocabulary/TextShortcut.h"

#include "Platform/Foundation/JsonCoding.h"

TextShortcut TextShortcut::make(const QString& spoken, const QString& replacement)
{
    return TextShortcut {QUuid::createUuid(), spoken, replacement};
}

QJsonObject TextShortcut::toJson() const
{
    return QJsonObject {
        {QStringLiteral("id"), JsonCoding::encodeUuid(id)},
        {QStringLiteral("spoken"), spoken},
        {QStringLiteral("replacement"), replacement},
    };
}

std::optional<TextShortcut> TextShortcut::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue spoken = object.value(QStringLiteral("spoken"));
    const QJsonValue replacement = object.value(QStringLiteral("replacement"));
    // Missing keys read as undefined values and fail here too. Empty strings pass, so a stored
    // shortcut may have an empty phrase or replacement.
    if (!id.isString() || !spoken.isString() || !replacement.isString())
        return std::nullopt;
    const std::optional<QUuid> uuid = JsonCoding::decodeUuid(id.toString());
    if (!uuid)
        return std::nullopt;
    return TextShortcut {*uuid, spoken.toString(), replacement.toString()};
}
