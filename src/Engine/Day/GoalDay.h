#pragma once

#include "Engine/Day/DayCalendar.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Day keys: "yyyy-mm-dd" texts of calendar days, compared as plain strings. The date of a key is
// noon of its day, so that adding days or a clock change never moves it to a neighbouring day.
namespace GoalDay {

struct WeekdayInitial
{
    int number = 1;
    QString initial;

    bool operator==(const WeekdayInitial&) const = default;
};

// Keys, dates and day arithmetic are Gregorian in the system's time zone, whatever the locale.
QString format(const QDateTime& date);
QString format(const QDate& date);
std::optional<QDateTime> date(const QString& key);
std::optional<int> weekday(const QString& key);
// Shifts by calendar days, not by 24-hour steps.
std::optional<QString> key(const QString& key, int offsetDays);
// "Today", "Yesterday", the weekday name within the last week (and after today), else day and
// month in the locale's order. A key that does not parse comes back unchanged.
QString label(const QString& key, const QString& today, const DayCalendar& calendar = DayCalendar::current());
// The seven weekdays in the calendar's week order with their very short standalone names.
QList<WeekdayInitial> weekdayInitials(const DayCalendar& calendar = DayCalendar::current());

// The logical today: the key of `now` minus the day start hour.
QString logicalToday(const QDateTime& now, int dayStartHour);

} // namespace GoalDay
