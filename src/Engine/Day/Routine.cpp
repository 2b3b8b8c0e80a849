/*
 * Builds block templates under the same limits as real blocks by borrowing TimeBlock's title
 * cleaning, clamping and focus guess. The built-in list and the decoded routines both go through
 * make(), so stored values are corrected in the same way as new ones.
 */
#include "Engine/Day/Routine.h"

#include "Engine/Day/DayFormat.h"
#include "Engine/Day/DayJsonReader.h"
#include "Engine/Day/TimeBlock.h"
#include "Platform/Foundation/JsonCoding.h"

Routine Routine::make(std::optional<QString> label, qint64 start, qint64 duration, const QString& title,
    std::optional<bool> isFocus, const QUuid& id)
{
    // Title and start are cleaned before the label is built from them, so a generated label agrees
    // with the stored fields: a start of 2000 is labelled with the time of minute 1439. A label
    // passed in is kept as it is, even when empty.
    const QString cleaned = TimeBlock::cleanTitle(title);
    const int clampedStart = TimeBlock::clampStart(start);
    return {id, label.value_or(cleaned + QStringLiteral(" \u00B7 ") + DayFormat::time(clampedStart)), clampedStart,
        TimeBlock::clampDuration(duration), cleaned, isFocus.value_or(TimeBlock::looksLikeFocus(cleaned))};
}

const QList<Routine>& Routine::defaults()
{
    // Starts are minutes after midnight, so 540 is 9:00 and 1110 is 18:30. No focus flag is given,
    // so the titles decide: "Deep work" and "Read" become focus routines, the other four don't.
    // The IDs are random, stable while the process runs but different in the next one.
    static const QList<Routine> routines {
        make(std::nullopt, 540, 120, QStringLiteral("Deep work")),
        make(std::nullopt, 960, 30, QStringLiteral("Walk")),
        make(std::nullopt, 1110, 60, QStringLiteral("Gym")),
        make(std::nullopt, 1260, 15, QStringLiteral("Brush & wind down")),
        make(std::nullopt, 1290, 30, QStringLiteral("Read")),
        make(std::nullopt, 1350, 20, QStringLiteral("Journal & plan tomorrow")),
    };
    return routines;
}

QJsonObject Routine::toJson() const
{
    return {
        {QStringLiteral("id"), JsonCoding::encodeUuid(id)},
        {QStringLiteral("label"), label},
        {QStringLiteral("start"), start},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("title"), title},
        {QStringLiteral("isFocus"), isFocus},
    };
}

std::optional<Routine> Routine::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    DayJsonReader reader(value.toObject());
    const auto id = reader.uuid(QStringLiteral("id"));
    const auto label = reader.string(QStringLiteral("label"));
    const auto start = reader.integer(QStringLiteral("start"));
    const auto duration = reader.integer(QStringLiteral("duration"));
    const auto title = reader.string(QStringLiteral("title"));
    const auto isFocus = reader.boolean(QStringLiteral("isFocus"));
    if (reader.failed())
        return std::nullopt;
    // A missing label or focus flag is passed on as absent, so make() derives it from the title
    // and start. An empty object therefore still decodes, to 30 minutes at 540 with an empty
    // title.
    return make(label, start.value_or(540), duration.value_or(30), title.value_or(QString()), isFocus,
        id.value_or(QUuid::createUuid()));
}
