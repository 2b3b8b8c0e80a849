#include "Engine/Formatting/ITN/WrittenClockTimes.h"

#include "Platform/Foundation/Regex.h"

#include <QStringList>

namespace WrittenClockTimes {

namespace {

enum Group {
    leadWord = 1,
    dottedHour = 2,
    separator = 3,
    dottedMinute = 4,
    runHour = 5,
    runMinute = 6,
    meridiem = 7,
};

const Regex& candidates()
{
    // The lead word, then the number: hour and minutes with a point or a blank between them, or
    // run together; never part of a longer number, an amount or a percentage.
    static const Regex pattern(QStringLiteral(
        R"re((?i)(?:\b(at|by|until|till|from|to)\s+)?(?<![\p{N}$€£¥.,:/])(?:(\d{1,2})([. ])(\d{2})|(\d{1,2})(\d{2}))(?!\p{N}|[.,:/]\p{N}|\s?%)(\s?(?:a\.?\s?m\.?|p\.?\s?m\.?)(?!\p{L}))?)re"));
    return pattern;
}

// Words after which a bare run of digits may still be a time: the number ends its phrase.
bool endsAPhrase(const QString& rest)
{
    static const Regex following(QStringLiteral(
        R"re((?i)^(?:\s*$|[.,;:!?)]|\s+(?:tonight|tomorrow|today|sharp|in|on|and|or|then|please|to|until|till)\b))re"));
    return following.firstMatch(rest).has_value();
}

bool saysItIsATime(const QString& rest)
{
    static const Regex following(QStringLiteral(R"re((?i)^\s+(?:tonight|tomorrow)\b)re"));
    return following.firstMatch(rest).has_value();
}

} // namespace

QString apply(const QString& line)
{
    // Where the last time that followed "from" ended: a "to" right after it leads a time too.
    int fromTimeEnd = -1;
    return candidates().replaceAll(line, [&line, &fromTimeEnd](const Regex::Match& match) {
        const QString whole = match.captured();
        const bool dotted = match.start(dottedHour) >= 0;
        const int hour = match.captured(dotted ? dottedHour : runHour).toInt();
        const QString minutes = match.captured(dotted ? dottedMinute : runMinute);
        const QString lead = match.captured(leadWord).toLower();
        const QString rest = line.mid(match.end());
        const bool hasMeridiem = match.start(meridiem) >= 0;
        const bool markedAsTime = hasMeridiem || saysItIsATime(rest);
        if (minutes.toInt() > 59 || hour > 23 || (hasMeridiem && (hour < 1 || hour > 12)))
            return whole;
        bool leads = !lead.isEmpty() && lead != QLatin1String("to");
        if (lead == QLatin1String("to")) {
            const QString between = line.mid(fromTimeEnd, match.start() - fromTimeEnd);
            leads = fromTimeEnd >= 0 && between.trimmed().isEmpty();
        }
        bool isTime = false;
        if (dotted) {
            // "10 30" and "10.30" need a lead or a mark; a point alone is a decimal.
            isTime = leads || markedAsTime;
        } else if (markedAsTime) {
            isTime = true;
        } else if (leads && minutes != QLatin1String("00") && endsAPhrase(rest)) {
            // A bare run reads as a time only after "at", or after the others for a morning
            // hour: "by 2030" is a year. Whole hundreds are counts ("at 1000 feet").
            isTime = lead == QLatin1String("at") || hour <= 12;
        }
        if (!isTime)
            return whole;
        if (lead == QLatin1String("from"))
            fromTimeEnd = match.end();
        const qsizetype numberStart = match.start(dotted ? dottedHour : runHour) - match.start();
        return whole.left(numberStart) + match.captured(dotted ? dottedHour : runHour) + QLatin1Char(':') + minutes
            + match.captured(meridiem);
    });
}

} // namespace WrittenClockTimes
