/*
 * Answers locale questions about dates through ICU: the first day of the week, weekday names,
 * formatted text and the 12- or 24-hour clock. Weekdays are numbered 1 = Sunday ... 7 = Saturday
 * and the name lists start at Sunday, so day n is at index n - 1. ICU failures are not reported to
 * the caller: text and lists come back empty, the week starts on Sunday and the clock counts as
 * 24-hour.
 */
#include "Engine/Day/DayCalendar.h"

#include <memory>

#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uloc.h>

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QString& locale)
{
    return icu::Locale(locale.toUtf8().constData());
}

// A skeleton names only the wanted fields; the locale decides their order and separators.
QString bestPattern(const icu::Locale& locale, const QString& skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    return U_FAILURE(status) ? QString() : fromIcu(pattern);
}

QStringList weekdaySymbols(const QString& locale, icu::DateFormatSymbols::DtWidthType width)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icuLocale(locale), status);
    if (U_FAILURE(status))
        return {};
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getWeekdays(count, icu::DateFormatSymbols::STANDALONE, width);
    QStringList result;
    // ICU's list starts with an empty entry so that index 1 is Sunday.
    for (int32_t i = 1; i < count; ++i)
        result.append(fromIcu(names[i]));
    return result;
}

} // namespace

DayCalendar DayCalendar::current()
{
    return forLocale(QString::fromUtf8(uloc_getDefault()));
}

DayCalendar DayCalendar::forLocale(const QString& locale)
{
    DayCalendar calendar {locale, 1};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> icuCalendar(icu::Calendar::createInstance(icuLocale(locale), status));
    if (U_SUCCESS(status) && icuCalendar)
        calendar.firstWeekday = int(icuCalendar->getFirstDayOfWeek(status));
    // ICU also counts from 1 = Sunday, so its number is used unchanged. `status` covers both
    // creating the calendar and asking it.
    if (U_FAILURE(status) || calendar.firstWeekday < 1 || calendar.firstWeekday > 7)
        calendar.firstWeekday = 1;
    return calendar;
}

// Monday gives 1 % 7 + 1 = 2 and Sunday 7 % 7 + 1 = 1. An invalid date has day 0 and also gives 1,
// so validity has to be checked before the call.
int DayCalendar::weekday(const QDate& date)
{
    // Qt counts 1 = Monday ... 7 = Sunday.
    return date.dayOfWeek() % 7 + 1;
}

QDate DayCalendar::localDate(const QDateTime& moment)
{
    return moment.toLocalTime().date();
}

QString DayCalendar::format(const QDateTime& moment, const QString& skeleton) const
{
    const icu::Locale icu = icuLocale(locale);
    const QString pattern = bestPattern(icu, skeleton);
    if (pattern.isEmpty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(toIcu(pattern), icu, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString text;
    // Both sides count milliseconds since 1970 in UTC. The text comes out in ICU's default time
    // zone, not in a zone carried by `moment`.
    formatter.format(UDate(moment.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

QStringList DayCalendar::shortStandaloneWeekdaySymbols() const
{
    return weekdaySymbols(locale, icu::DateFormatSymbols::ABBREVIATED);
}

QStringList DayCalendar::veryShortStandaloneWeekdaySymbols() const
{
    return weekdaySymbols(locale, icu::DateFormatSymbols::NARROW);
}

bool DayCalendar::currentLocaleUses24Hour()
{
    // ICU replaces "j" with the hour format the locale prefers: a pattern such as "h a" holds the
    // am/pm field, while "HH" does not.
    QString pattern = bestPattern(icu::Locale::getDefault(), QStringLiteral("j"));
    if (pattern.isEmpty())
        pattern = QStringLiteral("H");
    return !pattern.contains(QLatin1Char('a'));
}
