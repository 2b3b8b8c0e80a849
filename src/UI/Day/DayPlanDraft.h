#pragma once

#include "Engine/Day/BlockPhrase.h"
#include "Engine/Day/Routine.h"
#include "Engine/Day/TimeBlock.h"
#include "UI/Day/DayCoverageWindow.h"
#include "UI/Day/DayPlanRow.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

// The plan of one day being edited before it is saved: rows from the day's blocks, routines,
// copies of today and dictation, with the derived figures the overlay shows. No widgets.
class DayPlanDraft
{
public:
    struct Summary
    {
        QString text;
        // Some rows will not be saved.
        bool warns = false;

        bool operator==(const Summary&) const = default;
    };

    const QList<DayPlanRow>& rows() const { return m_rows; }
    int dayStartHour() const { return m_dayStartHour; }
    const std::optional<int>& nowMinute() const { return m_nowMinute; }
    bool canUndoCopy() const { return m_draftBeforeCopy.has_value(); }

    // A new draft of the day's blocks in logical order.
    void present(const QList<TimeBlock>& blocks, int dayStartHour, std::optional<int> nowMinute);
    // Returns whether any draft was kept.
    bool appendSpokenRows(const QList<BlockPhrase::Draft>& drafts);
    void appendRow(const DayPlanRow& row);
    DayPlanRow blankRow() const;
    static DayPlanRow routineRow(const Routine& routine);

    // Ids of complete rows that start strictly before another complete row ends.
    static QSet<QUuid> overlaps(const QList<DayPlanRow>& rows, int dayStartHour);
    QSet<QUuid> overlaps() const { return overlaps(m_rows, m_dayStartHour); }
    // After the last timed row and not before now, rounded up to 5; none past the logical day.
    std::optional<int> suggestedStart() const;
    QList<DayCoverageWindow::Segment> segments() const;
    DayCoverageWindow window() const;
    Summary summary() const;

    void changeTime(const QUuid& id, const QString& text);
    void changeTitle(const QUuid& id, const QString& text);
    void changeDuration(const QUuid& id, const QString& text);
    // A committed time or duration: tidies both texts and, when only the length grew, pushes
    // the later unmarked rows. Returns the tidied row, none when the id is gone.
    std::optional<DayPlanRow> normalize(const QUuid& id);
    void toggleFocus(const QUuid& id);
    void remove(const QUuid& id);
    // Copies today's blocks in, or undoes the last copy. Returns whether the rows changed.
    bool copyToday(const std::function<QList<TimeBlock>()>& today);

private:
    static DayPlanRow rowFrom(const TimeBlock& block);
    static QList<TimeBlock> inLogicalOrder(QList<TimeBlock> blocks, int dayStartHour);
    DayPlanRow* find(const QUuid& id);
    void pushRows(const DayPlanRow& edited, int minutes);

    QList<DayPlanRow> m_rows;
    int m_dayStartHour = 4;
    std::optional<int> m_nowMinute;
    std::optional<QList<DayPlanRow>> m_draftBeforeCopy;
    QHash<QUuid, int> m_durationBeforeEdit;
    QSet<QUuid> m_timeEdited;
};
