/*
 * Converts writing-style rules to and from JSON and decides when two matches mean the same target.
 * Failure travels upward as an absent result: the match and style decoders report it, fromJson()
 * passes it on, and decodeList() then gives up the list instead of returning part of it. Encoding
 * writes each field of a profile and leaves out only the unset parts of its match.
 */
#include "Engine/Personalization/FormattingProfile.h"

#include "Engine/Personalization/AppCatalog.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Text.h"

namespace {

// Missing or null reads as absent; false when present and not a string.
bool readOptionalString(const QJsonObject& object, const char* key, std::optional<QString>& field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    field = value.toString();
    return true;
}

// An unset field gets no key at all, which readOptionalString() reads back as absent.
void writeOptionalString(QJsonObject& object, const char* key, const std::optional<QString>& field)
{
    if (field)
        object.insert(QLatin1String(key), *field);
}

} // namespace

bool FormattingProfile::Match::namesSameTarget(const Match& other) const
{
    // This test comes first so that the ids can be dereferenced below: past it, either both are
    // set or both are absent.
    if (bundleID.has_value() != other.bundleID.has_value())
        return false;
    if (bundleID && Text::lowercased(*bundleID) != Text::lowercased(*other.bundleID))
        return false;
    return Text::lowercased(host.value_or(QString())) == Text::lowercased(other.host.value_or(QString()));
}

QJsonObject FormattingProfile::Match::toJson() const
{
    QJsonObject object;
    writeOptionalString(object, "bundleID", bundleID);
    writeOptionalString(object, "appName", appName);
    writeOptionalString(object, "host", host);
    return object;
}

std::optional<FormattingProfile::Match> FormattingProfile::Match::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Match match;
    if (!readOptionalString(object, "bundleID", match.bundleID) || !readOptionalString(object, "appName", match.appName)
        || !readOptionalString(object, "host", match.host))
        return std::nullopt;
    return match;
}

QJsonObject FormattingProfile::toJson() const
{
    return QJsonObject {
        {QStringLiteral("id"), JsonCoding::encodeUuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("isEnabled"), isEnabled},
        {QStringLiteral("match"), match.toJson()},
        {QStringLiteral("style"), style.toJson()},
        {QStringLiteral("category"), toString(category)},
    };
}

std::optional<FormattingProfile> FormattingProfile::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    FormattingProfile profile;

    const QJsonValue id = object.value(QLatin1String("id"));
    // An id that is not a string and a string that cannot be decoded are turned away alike; no new
    // id is made up in their place.
    const std::optional<QUuid> uuid = id.isString() ? JsonCoding::decodeUuid(id.toString()) : std::nullopt;
    if (!uuid)
        return std::nullopt;
    profile.id = *uuid;

    const QJsonValue name = object.value(QLatin1String("name"));
    if (!name.isString())
        return std::nullopt;
    profile.name = name.toString();

    const QJsonValue enabled = object.value(QLatin1String("isEnabled"));
    // Missing or null keeps the member's default. A value of another type, such as the number 1 or
    // the string "true", fails the profile.
    if (enabled.isBool())
        profile.isEnabled = enabled.toBool();
    else if (!enabled.isUndefined() && !enabled.isNull())
        return std::nullopt;

    // A missing "match" is not an object and so fails here, whereas an empty object passes with
    // nothing set.
    const std::optional<Match> match = Match::fromJson(object.value(QLatin1String("match")));
    if (!match)
        return std::nullopt;
    profile.match = *match;

    const QJsonValue style = object.value(QLatin1String("style"));
    const std::optional<FormattingStyle> decodedStyle
        = style.isObject() ? FormattingStyle::fromJson(style.toObject()) : std::nullopt;
    if (!decodedStyle)
        return std::nullopt;
    profile.style = *decodedStyle;

    const QJsonValue category = object.value(QLatin1String("category"));
    // The one key whose bad value does not fail the profile: a text that maps to no category
    // becomes other, and the rest of the profile is kept.
    profile.category = styleCategoryFromString(category.toString()).value_or(StyleCategory::other);
    return profile;
}

QJsonArray FormattingProfile::encodeList(const std::vector<FormattingProfile>& profiles)
{
    QJsonArray array;
    for (const FormattingProfile& profile : profiles)
        array.append(profile.toJson());
    return array;
}

std::optional<std::vector<FormattingProfile>> FormattingProfile::decodeList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    std::vector<FormattingProfile> profiles;
    for (const QJsonValue& element : value.toArray()) {
        std::optional<FormattingProfile> profile = fromJson(element);
        if (!profile)
            return std::nullopt;
        profiles.push_back(std::move(*profile));
    }
    return profiles;
}

std::vector<FormattingProfile> FormattingProfile::starterPresets()
{
    // Answering true for every id skips the installation check, so marked rows such as
    // "com.apple.dt.Xcode" are included whatever the machine has.
    return AppCatalog::seedProfiles([](const QString&) { return true; });
}
