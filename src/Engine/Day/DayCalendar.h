#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The Gregorian calendar of a locale, in the system's time zone. Weekdays are numbered
// 1 = Sunday ... 7 = Saturday whatever the locale's first day of the week.
struct DayCalendar
{
    // An ICU locale id ("en_US", "de_DE").
    QString locale;
    // The locale's first day of the week, 1 = Sunday.
    int firstWeekday = 1;

    bool operator==(const DayCalendar&) const = default;

    // The user's current locale.
    static DayCalendar current();
    static DayCalendar forLocale(const QString& locale);

    // The weekday number (1 = Sunday) of a date.
    static int weekday(const QDate& date);
    // The local calendar date of a moment.
    static QDate localDate(const QDateTime& moment);

    // The moment formatted with the locale's own pattern for a skeleton such as "EEEE" or "MMM d".
    QString format(const QDateTime& moment, const QString& skeleton) const;
    // Standalone weekday names, index 0 = Sunday: short ("Mon") or very short ("M").
    QStringList shortStandaloneWeekdaySymbols() const;
    QStringList veryShortStandaloneWeekdaySymbols() const;

    // Whether the current locale's preferred hour field (ICU skeleton "j") has no day period.
    static bool currentLocaleUses24Hour();
};
