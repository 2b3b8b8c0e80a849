#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// An amount logged against a goal on one day.
struct GoalLogEntry
{
    QUuid id;
    QUuid goalID;
    // Day key; not validated.
    QString day;
    qint64 amount = 0;
    std::optional<QString> note;
    QDateTime loggedAt;

    bool operator==(const GoalLogEntry&) const = default;

    QJsonObject toJson() const;
    // Every key but "note" and "loggedAt" is required; a missing "loggedAt" becomes `now`.
    static std::optional<GoalLogEntry> fromJson(const QJsonValue& value, const QDateTime& now);
};
