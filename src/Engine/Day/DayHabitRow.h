#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// One goal's row of the habits strip.
struct DayHabitRow
{
    enum class Cell { met, started, missed, off };

    QUuid id;
    QString name;
    // Oldest day first, the ending day last.
    QList<Cell> cells;
    int streak = 0;
    // The total on the ending day; never below 0.
    qint64 count = 0;
    int target = 1;
    QString cadence;

    bool operator==(const DayHabitRow&) const = default;
};
