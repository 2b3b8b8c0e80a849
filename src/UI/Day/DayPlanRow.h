#pragma once

#include "Engine/Day/TimeBlock.h"

#include <QString>
#include <QUuid>

#include <optional>

// One row of the plan-the-day draft: texts as typed, turned into a block only on save.
struct DayPlanRow
{
    QUuid id = QUuid::createUuid();
    // The block the row was made from; only for rows made from the day's blocks.
    std::optional<QUuid> blockID;
    TimeBlock::Mark mark = TimeBlock::Mark::unmarked;
    QString timeText;
    // As typed; untrimmed.
    QString title;
    QString durationText;
    bool fromSpeech = false;
    std::optional<bool> focusOverride;

    bool operator==(const DayPlanRow&) const = default;

    // The minute read from the time, plus 1440 before the day start; none when it does not read.
    std::optional<int> logicalMinute(int dayStartHour) const;
    // The duration read, clamped to 5...600; 30 when it does not read.
    int countedDuration() const;
    // A readable time and a title, as typed.
    bool isComplete() const;
    // Exactly one of the two.
    bool isHalfFilled() const;
    bool countsAsFocus() const;
};
