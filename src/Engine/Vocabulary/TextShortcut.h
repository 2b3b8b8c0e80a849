#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

// A phrase the user may say and the text put in its place.
struct TextShortcut
{
    QUuid id;
    // The trigger phrase as the user typed it.
    QString spoken;
    // Inserted exactly as stored.
    QString replacement;

    bool operator==(const TextShortcut&) const = default;

    // A new shortcut with a new random id.
    static TextShortcut make(const QString& spoken, const QString& replacement);

    // "id" (upper case), "spoken" and "replacement".
    QJsonObject toJson() const;
    // All three keys are required with their types; other keys are ignored.
    static std::optional<TextShortcut> fromJson(const QJsonValue& value);
};
