#pragma once

#include "Engine/Personalization/FormattingStyle.h"
#include "Engine/Personalization/StyleCategory.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

// One writing-style rule: a named match on an application and/or a website, the style used
// there, whether it is switched on, and the shelf it is filed under.
struct FormattingProfile
{
    struct Match
    {
        // Desktop-entry id of the application; compared ignoring case.
        std::optional<QString> bundleID;
        // Kept for display; never used for matching.
        std::optional<QString> appName;
        // Website host; compared after normalization.
        std::optional<QString> host;

        bool operator==(const Match&) const = default;

        // Whether both name the same target: desktop ids equal ignoring case (both absent
        // counts as equal) and hosts equal ignoring case (absent counts as empty).
        bool namesSameTarget(const Match& other) const;

        // Absent values are left out (nothing set is written as {}).
        QJsonObject toJson() const;
        // Missing or null keys read as absent; a present key that is not a string fails.
        static std::optional<Match> fromJson(const QJsonValue& value);
    };

    QUuid id;
    QString name;
    bool isEnabled = true;
    Match match;
    FormattingStyle style;
    StyleCategory category = StyleCategory::other;

    bool operator==(const FormattingProfile&) const = default;

    QJsonObject toJson() const;
    // "id", "name", "match" and "style" are required; a missing "isEnabled" reads as true and
    // an unreadable "category" as other.
    static std::optional<FormattingProfile> fromJson(const QJsonValue& value);

    static QJsonArray encodeList(const std::vector<FormattingProfile>& profiles);
    // One unreadable profile makes the whole list unreadable.
    static std::optional<std::vector<FormattingProfile>> decodeList(const QJsonValue& value);

    // One new enabled profile per seeding application row of the catalog, in catalog order,
    // each with a fresh id.
    static std::vector<FormattingProfile> starterPresets();
};
