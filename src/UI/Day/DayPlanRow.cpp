/*
 * Derives a row's start, length and completeness from its typed texts on every call, so nothing
 * cached can go stale.
 */
#include "UI/Day/DayPlanRow.h"

#include "Engine/Day/BlockPhrase.h"
#include "Engine/Day/DaySnapshot.h"

std::optional<int> DayPlanRow::logicalMinute(int dayStartHour) const
{
    const std::optional<qint64> minute = BlockPhrase::time(timeText);
    if (!minute)
        return std::nullopt;
    // With a day start of 4, a time read as 90 becomes 90 + 1440 = 1530.
    return DaySnapshot::logicalMinute(int(*minute), dayStartHour);
}

int DayPlanRow::countedDuration() const
{
    const std::optional<qint64> minutes = BlockPhrase::duration(durationText);
    return minutes ? TimeBlock::clampDuration(*minutes) : 30;
}

bool DayPlanRow::isComplete() const
{
    return BlockPhrase::time(timeText).has_value() && !title.isEmpty();
}

bool DayPlanRow::isHalfFilled() const
{
    // On two booleans, != is an exclusive or: an empty row and a complete one both give false.
    return BlockPhrase::time(timeText).has_value() != !title.isEmpty();
}

bool DayPlanRow::countsAsFocus() const
{
    // An override wins even when it is false; the title decides only without one.
    return focusOverride.value_or(TimeBlock::looksLikeFocus(title));
}
