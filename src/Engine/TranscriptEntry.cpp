/*
 * Converts one history entry to a JSON object and back, both directions sharing the same key
 * constants. Reading is strict: a wrong type, or an id or date that does not decode, gives no
 * entry at all rather than a partly filled one.
 */
#include "Engine/TranscriptEntry.h"

#include "Platform/Foundation/JsonCoding.h"

#include <QJsonValue>

namespace {

const QString idKey = QStringLiteral("id");
const QString textKey = QStringLiteral("text");
const QString dateKey = QStringLiteral("date");
const QString bundleKey = QStringLiteral("appBundleID");
const QString nameKey = QStringLiteral("appName");

// A string, nothing for a missing or null value, or a failure for any other type.
bool optionalString(const QJsonValue& value, std::optional<QString>* out)
{
    // Tested before isString(), because undefined and null are not strings and would otherwise
    // count as failures.
    if (value.isUndefined() || value.isNull()) {
        out->reset();
        return true;
    }
    if (!value.isString())
        return false;
    *out = value.toString();
    return true;
}

} // namespace

QJsonObject TranscriptEntry::toJson() const
{
    QJsonObject object {
        {idKey, JsonCoding::encodeUuid(id)},
        {textKey, text},
        {dateKey, JsonCoding::encodeDate(date)},
    };
    if (appBundleID)
        object.insert(bundleKey, *appBundleID);
    if (appName)
        object.insert(nameKey, *appName);
    return object;
}

std::optional<TranscriptEntry> TranscriptEntry::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue idValue = object.value(idKey);
    const QJsonValue textValue = object.value(textKey);
    // The type is checked first because toString() turns a non-string into an empty string, which
    // would hide the wrong type.
    const auto id = idValue.isString() ? JsonCoding::decodeUuid(idValue.toString()) : std::nullopt;
    const auto date = JsonCoding::decodeDate(object.value(dateKey));
    // Only the type of the text is checked, so an empty string is accepted.
    if (!id || !textValue.isString() || !date)
        return std::nullopt;
    TranscriptEntry entry {*id, textValue.toString(), *date, std::nullopt, std::nullopt};
    if (!optionalString(object.value(bundleKey), &entry.appBundleID)
        || !optionalString(object.value(nameKey), &entry.appName))
        return std::nullopt;
    return entry;
}
