/*
 * Keeps the editable rows of one day and works out overlaps, a suggested start, coverage segments
 * and a summary from them on demand. present() starts a draft and sets the day start and current
 * minute that those figures count from. The change methods store text as typed, and those for time
 * and duration also note the edit; normalize() uses up these notes, tidies the row and may push
 * later rows. Rows are found by id, and an unknown id changes no row.
 */
#include "UI/Day/DayPlanDraft.h"

#include "Engine/Day/DayFormat.h"
#include "Engine/Day/DayRipple.h"
#include "Engine/Day/DaySnapshot.h"

#include <algorithm>

// The list comes in by value, so sorting leaves the caller's blocks as they were. The sort is
// stable: blocks with the same start keep their given order.
QList<TimeBlock> DayPlanDraft::inLogicalOrder(QList<TimeBlock> blocks, int dayStartHour)
{
    std::stable_sort(blocks.begin(), blocks.end(), [dayStartHour](const TimeBlock& a, const TimeBlock& b) {
        return DaySnapshot::logicalMinute(a.start, dayStartHour) < DaySnapshot::logicalMinute(b.start, dayStartHour);
    });
    return blocks;
}

// Leaves out the block's id and mark. present() adds them, while copyToday() does not, so copied
// rows carry no link to today's blocks.
DayPlanRow DayPlanDraft::rowFrom(const TimeBlock& block)
{
    DayPlanRow row;
    row.timeText = DayFormat::time(block.start);
    row.title = block.title.trimmed();
    row.durationText = QString::number(block.duration);
    row.focusOverride = block.isFocus;
    return row;
}

void DayPlanDraft::present(const QList<TimeBlock>& blocks, int dayStartHour, std::optional<int> nowMinute)
{
    m_dayStartHour = dayStartHour;
    m_nowMinute = nowMinute;
    m_rows.clear();
    for (const TimeBlock& block : inLogicalOrder(blocks, dayStartHour)) {
        DayPlanRow row = rowFrom(block);
        row.blockID = block.id;
        row.mark = block.mark;
        m_rows.append(row);
    }
    // The undo copy and the edit notes belong to the previous draft; kept, they could bring back
    // its rows or push rows in this one.
    m_draftBeforeCopy.reset();
    m_durationBeforeEdit.clear();
    m_timeEdited.clear();
}

bool DayPlanDraft::appendSpokenRows(const QList<BlockPhrase::Draft>& drafts)
{
    bool kept = false;
    for (const BlockPhrase::Draft& draft : drafts) {
        // A start or a title is enough to keep a phrase; with neither there is nothing to show in
        // the row.
        if (!draft.start && draft.title.isEmpty())
            continue;
        DayPlanRow row;
        row.timeText = draft.start ? DayFormat::time(*draft.start) : QString();
        row.title = draft.title.trimmed();
        row.durationText = QString::number(draft.duration);
        row.fromSpeech = true;
        m_rows.append(row);
        kept = true;
    }
    return kept;
}

void DayPlanDraft::appendRow(const DayPlanRow& row)
{
    m_rows.append(row);
}

DayPlanRow DayPlanDraft::blankRow() const
{
    DayPlanRow row;
    if (const std::optional<int> start = suggestedStart())
        row.timeText = DayFormat::time(*start);
    row.durationText = QStringLiteral("30");
    return row;
}

DayPlanRow DayPlanDraft::routineRow(const Routine& routine)
{
    DayPlanRow row;
    row.timeText = DayFormat::time(routine.start);
    row.title = routine.title.trimmed();
    row.durationText = QString::number(routine.duration);
    row.focusOverride = routine.isFocus;
    return row;
}

QSet<QUuid> DayPlanDraft::overlaps(const QList<DayPlanRow>& rows, int dayStartHour)
{
    struct Interval
    {
        QUuid id;
        int start;
        int end;
    };
    QList<Interval> intervals;
    for (const DayPlanRow& row : rows) {
        if (!row.isComplete())
            continue;
        // Reading the optional without a test relies on a complete row having a time that can be
        // read.
        const int start = *row.logicalMinute(dayStartHour);
        intervals.append({row.id, start, start + row.countedDuration()});
    }
    std::stable_sort(
        intervals.begin(), intervals.end(), [](const Interval& a, const Interval& b) { return a.start < b.start; });
    QSet<QUuid> found;
    for (qsizetype i = 0; i < intervals.size(); ++i) {
        for (qsizetype j = i + 1; j < intervals.size(); ++j) {
            // The intervals are sorted by start, so once one begins at or after this end, the
            // later ones do too. With 540–600, 590–620 and 620–650, the first two are marked and
            // the third is not, as touching ends do not overlap.
            if (intervals[j].start >= intervals[i].end)
                break;
            found.insert(intervals[i].id);
            found.insert(intervals[j].id);
        }
    }
    return found;
}

std::optional<int> DayPlanDraft::suggestedStart() const
{
    std::optional<int> suggestion;
    // Looks for the latest end among the timed rows, wherever they stand in the list, since rows
    // are not re-sorted while being edited.
    for (const DayPlanRow& row : m_rows)
        if (const std::optional<int> start = row.logicalMinute(m_dayStartHour))
            suggestion = std::max(suggestion.value_or(0), *start + row.countedDuration());
    // Rounds up to the next 5 minutes: 607 gives 611 / 5 * 5 = 610, and 610 stays 610.
    if (m_nowMinute)
        suggestion = std::max(suggestion.value_or(0), (*m_nowMinute + 4) / 5 * 5);
    // With a day start of 4 the limit is 240 + 1440 = 1680. A suggestion of 1500 is still inside
    // it and comes back as clock minute 60.
    if (!suggestion || *suggestion >= m_dayStartHour * 60 + 1440)
        return std::nullopt;
    return *suggestion % 1440;
}

QList<DayCoverageWindow::Segment> DayPlanDraft::segments() const
{
    const QSet<QUuid> overlapping = overlaps();
    QList<DayCoverageWindow::Segment> found;
    for (const DayPlanRow& row : m_rows)
        if (row.isComplete())
            found.append({*row.logicalMinute(m_dayStartHour), row.countedDuration(), overlapping.contains(row.id)});
    return found;
}

DayCoverageWindow DayPlanDraft::window() const
{
    return DayCoverageWindow::covering(segments(), m_nowMinute);
}

DayPlanDraft::Summary DayPlanDraft::summary() const
{
    int blocks = 0;
    int planned = 0;
    int halfFilled = 0;
    int heard = 0;
    for (const DayPlanRow& row : m_rows) {
        if (row.isComplete()) {
            ++blocks;
            planned += row.countedDuration();
        }
        if (row.isHalfFilled())
            ++halfFilled;
        if (row.fromSpeech)
            ++heard;
    }
    const DayCoverageWindow shown = window();
    // The window counts as at least 60 minutes. A window of 480 to 1080 with 420 planned leaves
    // 180 free. Overlapping rows each add their full length to the plan, so the difference can
    // fall below zero and is held at 0.
    const int free = std::max(0, std::max(60, shown.end - shown.start) - planned);
    QString text = QStringLiteral("%1 block%2 · ").arg(blocks).arg(blocks == 1 ? "" : "s") + DayFormat::span(planned)
        + QStringLiteral(" planned · ") + DayFormat::span(free) + QStringLiteral(" free");
    if (halfFilled > 0)
        text += QStringLiteral(" · %1 row%2 won't save").arg(halfFilled).arg(halfFilled == 1 ? "" : "s");
    if (heard > 0)
        text += QStringLiteral(" · %1 heard — check %2").arg(heard).arg(heard == 1 ? "it" : "them");
    return {text, halfFilled > 0};
}

// The pointer leads into m_rows itself, so it must not be kept across a call that adds, removes or
// replaces rows.
DayPlanRow* DayPlanDraft::find(const QUuid& id)
{
    for (DayPlanRow& row : m_rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

void DayPlanDraft::changeTime(const QUuid& id, const QString& text)
{
    // Tells normalize() that the start was edited too, in which case later rows are not pushed.
    m_timeEdited.insert(id);
    if (DayPlanRow* row = find(id))
        row->timeText = text;
}

void DayPlanDraft::changeTitle(const QUuid& id, const QString& text)
{
    if (DayPlanRow* row = find(id))
        row->title = text;
}

void DayPlanDraft::changeDuration(const QUuid& id, const QString& text)
{
    DayPlanRow* row = find(id);
    if (!row)
        return;
    // Keeps the length from before the first change since the last commit. Typing 90 over 30
    // passes through 9, yet the growth is still measured from 30 and comes to 60.
    if (!m_durationBeforeEdit.contains(id))
        m_durationBeforeEdit.insert(id, row->countedDuration());
    row->durationText = text;
}

std::optional<DayPlanRow> DayPlanDraft::normalize(const QUuid& id)
{
    // The notes are taken out before the row is looked up, so they are gone even if the row no
    // longer exists.
    const int before = m_durationBeforeEdit.value(id, -1);
    m_durationBeforeEdit.remove(id);
    const bool timeEdited = m_timeEdited.remove(id);
    DayPlanRow* row = find(id);
    if (!row)
        return std::nullopt;
    // Time text that cannot be read stays as typed. An empty duration stays empty too, unless the
    // time is readable; then the counted length is filled in.
    const std::optional<qint64> minute = BlockPhrase::time(row->timeText);
    if (minute)
        row->timeText = DayFormat::time(*minute);
    if (minute || !row->durationText.isEmpty())
        row->durationText = QString::number(row->countedDuration());
    // Passing a copy keeps pushRows() independent of a pointer into the list it writes to.
    const DayPlanRow tidied = *row;
    // -1: no length was changed since the last commit.
    if (before >= 0 && !timeEdited && tidied.countedDuration() > before)
        pushRows(tidied, tidied.countedDuration() - before);
    return *find(id);
}

void DayPlanDraft::pushRows(const DayPlanRow& edited, int minutes)
{
    const std::optional<int> start = edited.logicalMinute(m_dayStartHour);
    if (!start)
        return;
    QList<DayRipple::Slot> slots;
    // Slots skip the edited row and rows without a time, so a slot's position differs from its
    // row's. This list leads from the slot number in `moves` back to the row.
    QList<qsizetype> rowIndex;
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        const DayPlanRow& row = m_rows[index];
        const std::optional<int> minute = row.logicalMinute(m_dayStartHour);
        if (row.id == edited.id || !minute)
            continue;
        slots.append({*minute, row.countedDuration(), row.mark == TimeBlock::Mark::unmarked});
        rowIndex.append(index);
    }
    // The push starts from the old end. A row at 540 that grew from 30 to 45 minutes gives 540 +
    // 45 - 15 = 570. The last argument is the final minute of the logical day, 1679 for a day
    // start of 4.
    const QMap<int, int> moves
        = DayRipple::push(slots, *start + edited.countedDuration() - minutes, minutes, m_dayStartHour * 60 + 1439);
    for (auto move = moves.begin(); move != moves.end(); ++move)
        m_rows[rowIndex[move.key()]].timeText = DayFormat::time(move.value());
}

void DayPlanDraft::toggleFocus(const QUuid& id)
{
    // Stores the opposite of what counts now, so one click flips the row whether or not an
    // override was set before.
    if (DayPlanRow* row = find(id))
        row->focusOverride = !row->countsAsFocus();
}

void DayPlanDraft::remove(const QUuid& id)
{
    m_rows.removeIf([&](const DayPlanRow& row) { return row.id == id; });
}

bool DayPlanDraft::copyToday(const std::function<QList<TimeBlock>()>& today)
{
    m_durationBeforeEdit.clear();
    m_timeEdited.clear();
    // A second call puts the set-aside rows back and drops the copied ones, along with edits made
    // to them. `today` is not asked in that case.
    if (m_draftBeforeCopy) {
        m_rows = *m_draftBeforeCopy;
        m_draftBeforeCopy.reset();
        return true;
    }
    if (!today)
        return false;
    const QList<TimeBlock> blocks = today();
    if (blocks.isEmpty())
        return false;
    // Set aside after both early returns, so a missing callback or an empty day leaves the rows in
    // place and offers no undo.
    m_draftBeforeCopy = m_rows;
    m_rows.clear();
    for (const TimeBlock& block : inLogicalOrder(blocks, m_dayStartHour))
        m_rows.append(rowFrom(block));
    return true;
}
