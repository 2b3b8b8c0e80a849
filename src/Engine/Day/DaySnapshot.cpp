/*
 * Computes the state of a day once, in the constructor, and answers questions from that result.
 * The blocks are sorted first, then the running and next blocks are picked from the sorted list,
 * and the hero summary is built from those picks. Times are compared in seconds on the logical
 * day, where hours before the day's start count as belonging to its end. The current second exists
 * only for today, so the queries that depend on it return nothing or a default for other days.
 */
#include "Engine/Day/DaySnapshot.h"

#include <algorithm>

// Past and today are decided by comparing the keys as text, so keys have to sort in date order.
DaySnapshot::DaySnapshot(
    const QString& day, const QString& today, const QList<TimeBlock>& blocks, const QDateTime& now, int dayStartHour)
    : m_day(day)
    , m_isToday(day == today)
    , m_isPast(day < today)
    , m_dayStartHour(dayStartHour)
    , m_blocks(blocks)
{
    // Blocks with the same start keep the order in which they were passed in.
    std::stable_sort(m_blocks.begin(), m_blocks.end(), [&](const TimeBlock& a, const TimeBlock& b) {
        return logicalMinute(a.start, dayStartHour) < logicalMinute(b.start, dayStartHour);
    });
    if (m_isToday) {
        const QTime local = now.toLocalTime().time();
        qint64 seconds = local.hour() * 3600 + local.minute() * 60 + local.second();
        // With a day start of 4, the time 01:30 is 5400 seconds and becomes 91800, which places it
        // after the previous evening's blocks.
        if (seconds < qint64(dayStartHour) * 3600)
            seconds += 86400;
        m_nowSeconds = seconds;
        for (const TimeBlock& block : std::as_const(m_blocks)) {
            // The end is exclusive, so a block that ends at this very second no longer runs and
            // one that starts at it already does.
            if (block.mark == TimeBlock::Mark::unmarked && startSecond(block) <= seconds && seconds < endSecond(block))
                m_actives.append(block);
            // The list is sorted, so the first later block is the nearest one. Its mark is not
            // considered.
            if (!m_next && startSecond(block) > seconds)
                m_next = block;
        }
    }

    // Without blocks the hero keeps its default kind, unplanned.
    if (m_blocks.isEmpty())
        return;
    int done = 0;
    int totalMinutes = 0;
    for (const TimeBlock& block : std::as_const(m_blocks)) {
        done += block.mark == TimeBlock::Mark::done ? 1 : 0;
        totalMinutes += block.duration;
    }
    const int count = int(m_blocks.size());
    if (m_isToday && !m_actives.isEmpty()) {
        m_hero.kind = Hero::Kind::running;
        for (const TimeBlock& block : std::as_const(m_actives))
            m_hero.running.append(running(block, *m_nowSeconds));
    } else if (m_isToday && m_next) {
        m_hero.kind = Hero::Kind::next;
        m_hero.block = m_next;
        m_hero.until = qMax<qint64>(0, startSecond(*m_next) - *m_nowSeconds);
    } else if (m_isToday || m_isPast) {
        // Reached today once nothing runs or lies ahead, and for any past day.
        m_hero.kind = Hero::Kind::closed;
        m_hero.done = done;
        m_hero.count = count;
        m_hero.totalMinutes = totalMinutes;
    } else {
        m_hero.kind = Hero::Kind::planned;
        m_hero.count = count;
        m_hero.block = m_blocks.first();
        m_hero.totalMinutes = totalMinutes;
    }
}

int DaySnapshot::logicalMinute(int minute, int dayStartHour)
{
    // With a day start of 4, minute 120 becomes 1560, while minute 240 stays as it is.
    return minute < dayStartHour * 60 ? minute + 1440 : minute;
}

qint64 DaySnapshot::startSecond(const TimeBlock& block) const
{
    return qint64(logicalMinute(block.start, m_dayStartHour)) * 60;
}

qint64 DaySnapshot::endSecond(const TimeBlock& block) const
{
    return startSecond(block) + qint64(block.duration) * 60;
}

DaySnapshot::Running DaySnapshot::running(const TimeBlock& block, qint64 now) const
{
    const qint64 start = startSecond(block);
    // At least one minute, so that a block of zero length does not divide by zero below.
    const qint64 length = qMax<qint64>(qint64(block.duration) * 60, 60);
    const qint64 elapsed = now - start;
    return {
        block, elapsed, qMax<qint64>(0, start + length - now), std::clamp(double(elapsed) / double(length), 0.0, 1.0)};
}

std::optional<DaySnapshot::Running> DaySnapshot::progress(const TimeBlock& block) const
{
    if (!m_nowSeconds)
        return std::nullopt;
    // The block is matched by id, but the figures are computed from the one passed in.
    const bool active = std::any_of(
        m_actives.begin(), m_actives.end(), [&](const TimeBlock& candidate) { return candidate.id == block.id; });
    if (!active)
        return std::nullopt;
    return running(block, *m_nowSeconds);
}

std::optional<DaySnapshot::Running> DaySnapshot::runningSoonest() const
{
    if (!m_nowSeconds)
        return std::nullopt;
    std::optional<Running> soonest;
    for (const TimeBlock& block : m_actives) {
        const Running candidate = running(block, *m_nowSeconds);
        // On a tie the earlier block in the list stays.
        if (!soonest || candidate.remaining < soonest->remaining)
            soonest = candidate;
    }
    return soonest;
}

std::optional<TimeBlock> DaySnapshot::activeFocusBlock() const
{
    for (const TimeBlock& block : m_actives) {
        if (block.isFocus)
            return block;
    }
    // The fallback may be a block without the focus flag, so callers that need focus must check
    // it, as focusSessionsDone does.
    if (!m_actives.isEmpty())
        return m_actives.first();
    return std::nullopt;
}

DaySnapshot::BlockState DaySnapshot::state(const TimeBlock& block) const
{
    // A mark outweighs the clock: a block marked done is done even before its start.
    if (block.mark == TimeBlock::Mark::done)
        return BlockState::done;
    if (block.mark == TimeBlock::Mark::skipped)
        return BlockState::skipped;
    if (!m_nowSeconds)
        return BlockState::upcoming;
    if (*m_nowSeconds >= endSecond(block))
        return BlockState::missed;
    if (*m_nowSeconds < startSecond(block))
        return BlockState::upcoming;
    return BlockState::running;
}

int DaySnapshot::doneCount() const
{
    return int(std::count_if(
        m_blocks.begin(), m_blocks.end(), [](const TimeBlock& block) { return block.mark == TimeBlock::Mark::done; }));
}

std::optional<TimeBlock> DaySnapshot::lastEndedBlock() const
{
    if (!m_nowSeconds)
        return std::nullopt;
    std::optional<TimeBlock> last;
    for (const TimeBlock& block : m_blocks) {
        // Later matches overwrite earlier ones, so the result is the ended block with the latest
        // start.
        if (endSecond(block) <= *m_nowSeconds)
            last = block;
    }
    return last;
}

int DaySnapshot::focusSessionsPlanned(int length) const
{
    if (length <= 0)
        return 0;
    int sessions = 0;
    for (const TimeBlock& block : m_blocks) {
        // Only full sessions within one block count, and breaks are not deducted: 60 minutes at a
        // length of 25 give 2.
        if (block.isFocus)
            sessions += block.duration / length;
    }
    return sessions;
}

int DaySnapshot::focusSessionsDone(int length, int breakLength) const
{
    if (length <= 0)
        return 0;
    int done = 0;
    for (const TimeBlock& block : m_blocks) {
        if (block.isFocus && block.mark == TimeBlock::Mark::done)
            done += block.duration / length;
    }
    const auto active = activeFocusBlock();
    if (!active || !active->isFocus || !m_nowSeconds)
        return done;
    // A block 65 minutes in, with sessions of 25 and breaks of 5, has passed 2 full rounds. The
    // cap is what the block can hold. Active blocks are unmarked, so the loop above has not
    // counted this one.
    const qint64 minutes = (*m_nowSeconds - startSecond(*active)) / 60;
    const qint64 sessions = length + breakLength > 0 ? minutes / (length + breakLength) : 0;
    const qint64 capacity = active->duration / length;
    return done + int(qMin(sessions, capacity));
}
