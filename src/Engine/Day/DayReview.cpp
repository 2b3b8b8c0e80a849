/*
 * Counts the answered questions of a day's review and converts the review to and from JSON.
 * Reading goes through one DayJsonReader, which collects errors across all fields.
 */
#include "Engine/Day/DayReview.h"

#include "Engine/Day/DayJsonReader.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>

int DayReview::written() const
{
    int count = 0;
    for (const QString* answer : {&highlight, &plus, &minus, &next}) {
        if (!Text::trimmedWhitespaceAndNewlines(*answer).isEmpty())
            ++count;
    }
    return count;
}

QJsonObject DayReview::toJson() const
{
    return {
        {QStringLiteral("day"), day},
        {QStringLiteral("highlight"), highlight},
        {QStringLiteral("plus"), plus},
        {QStringLiteral("minus"), minus},
        {QStringLiteral("next"), next},
        {QStringLiteral("focus"), focus},
    };
}

std::optional<DayReview> DayReview::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    DayJsonReader reader(value.toObject());
    DayReview review;
    review.day = reader.string(QStringLiteral("day")).value_or(QString());
    review.highlight = reader.string(QStringLiteral("highlight")).value_or(QString());
    review.plus = reader.string(QStringLiteral("plus")).value_or(QString());
    review.minus = reader.string(QStringLiteral("minus")).value_or(QString());
    review.next = reader.string(QStringLiteral("next")).value_or(QString());
    // An out-of-range rating is pulled to the nearest bound, so 9 becomes 5 and -2 becomes 0. A
    // fraction such as 2.5 fails the whole review.
    review.focus = int(std::clamp<qint64>(reader.integer(QStringLiteral("focus")).value_or(0), 0, 5));
    // Has to come after the last read, because any of them can set the flag. Missing fields do not
    // count as failures and keep their defaults.
    if (reader.failed())
        return std::nullopt;
    return review;
}
