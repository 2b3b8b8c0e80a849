/*
 * Turns minute counts, moments and day keys into short display strings. The clock texts share one
 * 12- or 24-hour decision, fixed at the first call, so a later locale change has no effect on them
 * until the process restarts. Dates and chips go through GoalDay for the key and DayCalendar for
 * the locale's wording, and a key without a date yields a fallback text instead of an error.
 */
#include "Engine/Day/DayFormat.h"

#include "Engine/Day/GoalDay.h"
#include "Platform/Foundation/Text.h"

namespace DayFormat {

bool uses24Hour()
{
    static const bool value = DayCalendar::currentLocaleUses24Hour();
    return value;
}

QString time(qint64 minutes)
{
    // The second modulo brings negative input into 0...1439, as % keeps the sign in C++: -30 gives
    // -30, then 1410, which prints as 23:30.
    const qint64 m = ((minutes % 1440) + 1440) % 1440;
    const int hour = int(m / 60);
    const int minute = int(m % 60);
    if (uses24Hour())
        return QString::asprintf("%02d:%02d", hour, minute);
    int h = m < 720 ? hour : hour - 12;
    // Midnight and noon both arrive here as 0 and print as 12, so 0 gives 12:00am and 720 gives
    // 12:00pm.
    if (h == 0)
        h = 12;
    return QString::asprintf("%d:%02d%s", h, minute, m < 720 ? "am" : "pm");
}

QString timeRange(const TimeBlock& block)
{
    // An end past midnight wraps in time(): 1410 plus 60 minutes ends at 00:30.
    return time(block.start) + QStringLiteral(" – ") + time(block.start + block.duration);
}

QString shortDate(const QString& key, const DayCalendar& calendar)
{
    const auto noon = GoalDay::date(key);
    if (!noon)
        return key;
    return calendar.format(*noon, QStringLiteral("MMM d"));
}

QString clock(const QDateTime& date)
{
    const QTime local = date.toLocalTime().time();
    const int hour = local.hour();
    if (uses24Hour())
        return QString::asprintf("%02d:%02d:%02d", hour, local.minute(), local.second());
    const int h = hour % 12 == 0 ? 12 : hour % 12;
    return QString::asprintf("%d:%02d:%02d%s", h, local.minute(), local.second(), hour < 12 ? "am" : "pm");
}

Chip chip(const QString& key, const DayCalendar& calendar)
{
    const auto noon = GoalDay::date(key);
    if (!noon)
        return {QStringLiteral("?"), QStringLiteral("\u2013")};
    return {Text::uppercased(calendar.format(*noon, QStringLiteral("EEE"))), QString::number(noon->date().day())};
}

QString countdown(qint64 seconds)
{
    const qint64 s = qMax<qint64>(seconds, 0);
    if (seconds < 3600)
        return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

QString span(qint64 minutes)
{
    if (minutes >= -59 && minutes <= 59)
        return QString::number(minutes) + QLatin1Char('m');
    if (minutes % 60 != 0)
        return QString::number(minutes / 60) + QStringLiteral("h ") + QString::number(minutes % 60) + QLatin1Char('m');
    return QString::number(minutes / 60) + QLatin1Char('h');
}

QString duration(qint64 minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + QLatin1Char('m');
    if (minutes % 60 == 0)
        return QString::number(minutes / 60) + QLatin1Char('h');
    // One decimal, rounded: 100 minutes give 1.7h.
    return QString::asprintf("%.1fh", double(minutes) / 60.0);
}

} // namespace DayFormat
