#pragma once

#include "Engine/Day/TimeBlock.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The state of one day at one moment: its blocks in logical order, what runs, what comes next
// and a one-line summary. A pure value; reads no store and no clock.
class DaySnapshot
{
public:
    struct Running
    {
        TimeBlock block;
        qint64 elapsed = 0;
        qint64 remaining = 0;
        double progress = 0.0;

        bool operator==(const Running&) const = default;
    };

    struct Hero
    {
        enum class Kind { running, next, closed, planned, unplanned };

        Kind kind = Kind::unplanned;
        // running
        QList<Running> running;
        // next: the block to come; planned: the first block
        std::optional<TimeBlock> block;
        // next: seconds until it starts
        qint64 until = 0;
        // closed
        int done = 0;
        // closed, planned
        int count = 0;
        int totalMinutes = 0;

        bool operator==(const Hero&) const = default;
    };

    enum class BlockState { done, skipped, running, missed, upcoming };

    // `today` is the logical today; `blocks` are the day's blocks in the store's order.
    DaySnapshot(const QString& day, const QString& today, const QList<TimeBlock>& blocks, const QDateTime& now,
        int dayStartHour);

    const QString& day() const { return m_day; }
    bool isToday() const { return m_isToday; }
    bool isPast() const { return m_isPast; }
    int dayStartHour() const { return m_dayStartHour; }
    // Seconds from the midnight of the day's date, counted on the logical day; today only.
    std::optional<qint64> nowSeconds() const { return m_nowSeconds; }
    const QList<TimeBlock>& blocks() const { return m_blocks; }
    const QList<TimeBlock>& actives() const { return m_actives; }
    const std::optional<TimeBlock>& next() const { return m_next; }
    const Hero& hero() const { return m_hero; }

    std::optional<Running> progress(const TimeBlock& block) const;
    std::optional<Running> runningSoonest() const;
    std::optional<TimeBlock> activeFocusBlock() const;
    BlockState state(const TimeBlock& block) const;
    int doneCount() const;
    std::optional<TimeBlock> lastEndedBlock() const;
    int focusSessionsPlanned(int length) const;
    int focusSessionsDone(int length, int breakLength) const;

    static int logicalMinute(int minute, int dayStartHour);

private:
    qint64 startSecond(const TimeBlock& block) const;
    qint64 endSecond(const TimeBlock& block) const;
    Running running(const TimeBlock& block, qint64 now) const;

    QString m_day;
    bool m_isToday = false;
    bool m_isPast = false;
    int m_dayStartHour = 0;
    std::optional<qint64> m_nowSeconds;
    QList<TimeBlock> m_blocks;
    QList<TimeBlock> m_actives;
    std::optional<TimeBlock> m_next;
    Hero m_hero;
};
