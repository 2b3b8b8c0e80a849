/*
 * Turns a goal into JSON and back, and words its weekday pattern for display. The limits are
 * applied on loading: fromJson trims and cuts the title, clamps the target and passes the weekdays
 * through cleanWeekdays, while toJson writes the fields as they stand. A goal built directly in
 * code therefore has to keep the limits itself.
 */
#include "Engine/Day/DailyGoal.h"

#include "Engine/Day/DayJsonReader.h"
#include "Engine/Day/GoalDay.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Text.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

const QList<int>& DailyGoal::everyDay()
{
    static const QList<int> days {1, 2, 3, 4, 5, 6, 7};
    return days;
}

QList<int> DailyGoal::cleanWeekdays(const QList<qint64>& weekdays)
{
    QList<int> cleaned;
    for (const qint64 day : weekdays) {
        // The range is checked on the 64-bit value, so a huge number cannot wrap into 1...7 in the
        // cast. {7, 2, 2, 9} ends as {2, 7}.
        if (day >= 1 && day <= 7 && !cleaned.contains(int(day)))
            cleaned.append(int(day));
    }
    std::sort(cleaned.begin(), cleaned.end());
    return cleaned.isEmpty() ? everyDay() : cleaned;
}

QString DailyGoal::cadenceDescription(const DayCalendar& calendar) const
{
    // A set makes the comparisons below independent of order and repeats.
    const QSet<int> days(weekdays.begin(), weekdays.end());
    if (days.size() == 7)
        return QStringLiteral("Every day");
    if (days == QSet<int> {2, 3, 4, 5, 6})
        return QStringLiteral("Weekdays");
    if (days == QSet<int> {1, 7})
        return QStringLiteral("Weekends");
    const QStringList symbols = calendar.shortStandaloneWeekdaySymbols();
    QStringList names;
    // Names follow the calendar's week order, while `symbols` starts at Sunday, so day 2 reads
    // symbols[1]. A list that is too short, such as the empty one after an ICU failure, gives "?".
    for (const GoalDay::WeekdayInitial& weekday : GoalDay::weekdayInitials(calendar)) {
        if (days.contains(weekday.number))
            names.append(weekday.number - 1 < symbols.size() ? symbols[weekday.number - 1] : QStringLiteral("?"));
    }
    return names.join(QStringLiteral(", "));
}

QJsonObject DailyGoal::toJson() const
{
    QJsonArray days;
    for (const int day : weekdays)
        days.append(day);
    return {
        {QStringLiteral("id"), JsonCoding::encodeUuid(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("target"), target},
        {QStringLiteral("weekdays"), days},
        {QStringLiteral("createdOn"), createdOn},
        {QStringLiteral("archived"), archived},
    };
}

std::optional<DailyGoal> DailyGoal::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    DayJsonReader reader(object);
    const auto id = reader.uuid(QStringLiteral("id"));
    const auto title = reader.string(QStringLiteral("title"));
    const auto target = reader.integer(QStringLiteral("target"));
    const auto createdOn = reader.string(QStringLiteral("createdOn"));
    const auto archived = reader.boolean(QStringLiteral("archived"));
    if (reader.failed() || !id || !title)
        return std::nullopt;
    QList<int> weekdays = everyDay();
    const QJsonValue days = object.value(QStringLiteral("weekdays"));
    if (!days.isUndefined() && !days.isNull()) {
        // Missing or null weekdays mean every day, but a value that is not an array, or one
        // element that is not a whole number, rejects the goal.
        if (!days.isArray())
            return std::nullopt;
        QList<qint64> numbers;
        for (const QJsonValue& day : days.toArray()) {
            const std::optional<qint64> number = JsonCoding::wholeNumber<qint64>(day);
            if (!number)
                return std::nullopt;
            numbers.append(*number);
        }
        weekdays = cleanWeekdays(numbers);
    }
    // Trimming comes before the cut, so outer white space does not use up the 80. The target is
    // clamped before it is narrowed to int: 5000000000 gives 50, not a wrapped number.
    return DailyGoal {*id, Text::graphemePrefix(Text::trimmedWhitespaceAndNewlines(*title), 80),
        int(std::clamp<qint64>(target.value_or(1), 1, 50)), weekdays, createdOn.value_or(QString()),
        archived.value_or(false)};
}
