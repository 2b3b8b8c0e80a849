#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One remembered dictation of the transcript history.
struct TranscriptEntry
{
    QUuid id;
    // Trimmed of white space and line breaks.
    QString text;
    QDateTime date;
    // The desktop-entry id and name of the application the text was dictated into, when known.
    std::optional<QString> appBundleID;
    std::optional<QString> appName;

    bool operator==(const TranscriptEntry&) const = default;

    // Absent application fields are left out.
    QJsonObject toJson() const;
    // "id", "text" and "date" are required; the application fields may be missing or null.
    static std::optional<TranscriptEntry> fromJson(const QJsonValue& value);
};
