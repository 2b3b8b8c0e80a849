/*
 * Composes day headings, times and counted nouns; dates go through the current DayCalendar with a
 * skeleton that leaves order and punctuation to the locale.
 */
#include "UI/Pages/PageFormats.h"

#include "Engine/Day/DayCalendar.h"
#include "Platform/Foundation/Text.h"

namespace PageFormats {

namespace {

QString formatDay(const QDate& day, const QString& skeleton)
{
    // Noon stays clear of midnight, an hour that a daylight-saving change can skip in some time
    // zones.
    return DayCalendar::current().format(QDateTime(day, QTime(12, 0)), skeleton);
}

} // namespace

QString shortTime(const QDateTime& moment)
{
    return DayCalendar::current().format(moment.toLocalTime(), QStringLiteral("jmm"));
}

int wordCount(const QString& text)
{
    return int(Text::splitOnWhitespace(text).size());
}

QString wordCountLabel(int count)
{
    return counted(count, QStringLiteral("word"));
}

QString counted(int count, const QString& noun)
{
    // Only the letter s is added, so the noun has to form its plural that way.
    return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

QString notesDayTitle(const QDate& day, const QDate& today)
{
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    // Yesterday is tested first: on 1 January, 31 December reads "Yesterday", while 30 December
    // gets its year.
    return formatDay(day, day.year() == today.year() ? QStringLiteral("MMMMd") : QStringLiteral("yMMMMd"));
}

QString historyDayTitle(const QDate& day, const QDate& today)
{
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return formatDay(day, QStringLiteral("EEEEMMMMd"));
}

QString unavailableFormattingNote(const QString& reason)
{
    return QStringLiteral("Not available on this computer: %1, so your words are typed as you said them.").arg(reason);
}

} // namespace PageFormats
