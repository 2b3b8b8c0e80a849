/*
 * Converts between day keys and dates, and builds day labels and weekday lists on top of that.
 * Shifts, weekdays and labels read keys through date() and write new ones through format(), so
 * they agree on which keys are readable. An unreadable key gives nullopt, or comes back as its own
 * label.
 */
#include "Engine/Day/GoalDay.h"

#include "Engine/Day/DecimalText.h"

#include <QStringList>

namespace GoalDay {

QString format(const QDate& date)
{
    // The zero padding makes string order match date order for four-digit years, which the
    // comparison in label() relies on.
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString format(const QDateTime& date)
{
    return format(DayCalendar::localDate(date));
}

std::optional<QDateTime> date(const QString& key)
{
    QList<qint64> numbers;
    // Empty and non-numeric pieces are dropped and only the count of remaining numbers decides, so
    // "2024--03-05" reads as "2024-03-05".
    for (const QString& piece : key.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        if (const auto number = DecimalText::integer(piece))
            numbers.append(*number);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    // Out-of-range months and days carry over into the next ones, as calendar components do.
    if (numbers[0] < -9999 || numbers[0] > 99999 || qAbs(numbers[1]) > 1200000 || qAbs(numbers[2]) > 100000000)
        return std::nullopt;
    // Months are added from 1 January, so no month end can shorten the step, and days come last:
    // "2023-02-30" becomes 1 February plus 29 days, which is 2 March. The limits above keep the
    // int casts in range.
    const QDate day = QDate(int(numbers[0]), 1, 1).addMonths(int(numbers[1] - 1)).addDays(numbers[2] - 1);
    // Year 0 ends here, since QDate has no such year.
    if (!day.isValid())
        return std::nullopt;
    return QDateTime(day, QTime(12, 0), Qt::LocalTime);
}

std::optional<int> weekday(const QString& key)
{
    const auto noon = date(key);
    if (!noon)
        return std::nullopt;
    return DayCalendar::weekday(noon->date());
}

std::optional<QString> key(const QString& key, int offsetDays)
{
    const auto noon = date(key);
    if (!noon)
        return std::nullopt;
    const QDate shifted = noon->date().addDays(offsetDays);
    if (!shifted.isValid())
        return std::nullopt;
    return format(shifted);
}

QString label(const QString& dayKey, const QString& today, const DayCalendar& calendar)
{
    if (dayKey == today)
        return QStringLiteral("Today");
    if (const auto yesterday = key(today, -1); yesterday && dayKey == *yesterday)
        return QStringLiteral("Yesterday");
    const auto noon = date(dayKey);
    if (!noon)
        return dayKey;
    // Six days back, not seven, so that a past day never shows the same weekday name as today. If
    // `today` doesn't parse, the day and month form is used.
    const auto weekAgo = key(today, -6);
    const bool withinWeek = weekAgo && !(dayKey < *weekAgo);
    return calendar.format(*noon, withinWeek ? QStringLiteral("EEEE") : QStringLiteral("d MMM"));
}

QList<WeekdayInitial> weekdayInitials(const DayCalendar& calendar)
{
    const QStringList symbols = calendar.veryShortStandaloneWeekdaySymbols();
    QList<WeekdayInitial> initials;
    for (int i = 0; i < 7; ++i) {
        // Weekday numbers run from 1 to 7 and wrap: with firstWeekday 2, i = 0 gives 2 and i = 6
        // gives 7 % 7 + 1 = 1.
        const int number = (calendar.firstWeekday - 1 + i) % 7 + 1;
        initials.append({number, number - 1 < symbols.size() ? symbols[number - 1] : QStringLiteral("?")});
    }
    return initials;
}

QString logicalToday(const QDateTime& now, int dayStartHour)
{
    // With a day start of 4, 02:30 on the 10th becomes 22:30 on the 9th, so the key is still the
    // 9th.
    return format(now.addSecs(-qint64(dayStartHour) * 3600));
}

} // namespace GoalDay
