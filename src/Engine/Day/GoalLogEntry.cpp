/*
 * Turns a logged amount into a JSON object and back. Reading collects the fields through one
 * DayJsonReader and judges them together afterwards, so one bad field rejects the whole entry.
 */
#include "Engine/Day/GoalLogEntry.h"

#include "Engine/Day/DayJsonReader.h"
#include "Platform/Foundation/JsonCoding.h"

QJsonObject GoalLogEntry::toJson() const
{
    QJsonObject object {
        {QStringLiteral("id"), JsonCoding::encodeUuid(id)},
        {QStringLiteral("goalID"), JsonCoding::encodeUuid(goalID)},
        {QStringLiteral("day"), day},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("loggedAt"), JsonCoding::encodeDate(loggedAt)},
    };
    // An absent note leaves its key out, which keeps it distinct from an empty note when read
    // back.
    if (note)
        object.insert(QStringLiteral("note"), *note);
    return object;
}

std::optional<GoalLogEntry> GoalLogEntry::fromJson(const QJsonValue& value, const QDateTime& now)
{
    if (!value.isObject())
        return std::nullopt;
    DayJsonReader reader(value.toObject());
    const auto id = reader.uuid(QStringLiteral("id"));
    const auto goalID = reader.uuid(QStringLiteral("goalID"));
    const auto day = reader.string(QStringLiteral("day"));
    const auto amount = reader.integer(QStringLiteral("amount"));
    const auto note = reader.string(QStringLiteral("note"));
    const auto loggedAt = reader.date(QStringLiteral("loggedAt"));
    // failed() also covers the note and the logging time, whose mere absence is accepted. The
    // amount has no range check, so zero and negative values pass.
    if (reader.failed() || !id || !goalID || !day || !amount)
        return std::nullopt;
    return GoalLogEntry {*id, *goalID, *day, *amount, note, loggedAt.value_or(now)};
}
