#pragma once

#include "Engine/Day/DayCalendar.h"
#include "Engine/Day/TimeBlock.h"

#include <QDateTime>
#include <QString>

// The short texts of the day views: times, dates, clocks, week chips, countdowns and lengths.
namespace DayFormat {

struct Chip
{
    QString weekday;
    QString number;

    bool operator==(const Chip&) const = default;
};

// Decided once per process from the current locale.
bool uses24Hour();

// Minutes after midnight, wrapped into one day: "09:00" or "9:00am".
QString time(qint64 minutes);
// "09:00 – 10:30".
QString timeRange(const TimeBlock& block);
QString shortDate(const QString& key, const DayCalendar& calendar = DayCalendar::current());
// A time of day with seconds: "09:05:07" or "9:05:07am".
QString clock(const QDateTime& date);
Chip chip(const QString& key, const DayCalendar& calendar = DayCalendar::current());
// "05:07" under an hour, "1:02:03" from an hour; negative counts as 0.
QString countdown(qint64 seconds);
// "45m", "1h 30m", "2h".
QString span(qint64 minutes);
// "45m", "2h", "1.5h".
QString duration(qint64 minutes);

} // namespace DayFormat
