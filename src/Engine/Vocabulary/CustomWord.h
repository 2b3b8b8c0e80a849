#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

// One entry of the user's dictionary: the spelling to produce and the ways the recognizer may
// write it instead.
struct CustomWord
{
    QUuid id;
    // Exactly as the user typed it, letter case included.
    QString canonical;
    // In the order given; may be empty.
    QStringList aliases;

    bool operator==(const CustomWord&) const = default;

    // A new entry with a new random id.
    static CustomWord make(const QString& canonical, const QStringList& aliases = {});

    // "id", "canonical" and "aliases", all written.
    QJsonObject toJson() const;
    // All three keys are required with their types; other keys are ignored.
    static std::optional<CustomWord> fromJson(const QJsonValue& value);
};
