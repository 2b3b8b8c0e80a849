#pragma once

#include "Engine/Day/DayCalendar.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A habit: do something `target` times on each of the chosen weekdays.
struct DailyGoal
{
    QUuid id;
    // At most 80 characters after loading.
    QString title;
    // 1...50 after loading.
    int target = 1;
    // 1 = Sunday ... 7 = Saturday; ascending, no repeats, not empty after loading.
    QList<int> weekdays;
    // Day key of the first day the goal exists; empty sets no lower limit.
    QString createdOn;
    bool archived = false;

    bool operator==(const DailyGoal&) const = default;

    static const QList<int>& everyDay();
    // Keeps 1...7 without repeats, ascending; nothing left gives every day.
    static QList<int> cleanWeekdays(const QList<qint64>& weekdays);

    // "Every day", "Weekdays", "Weekends" or the short names in the calendar's week order.
    QString cadenceDescription(const DayCalendar& calendar = DayCalendar::current()) const;

    QJsonObject toJson() const;
    // "id" and "title" are required.
    static std::optional<DailyGoal> fromJson(const QJsonValue& value);
};
