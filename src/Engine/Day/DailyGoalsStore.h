#pragma once

#include "Engine/Day/DailyGoal.h"
#include "Engine/Day/DayHabitRow.h"
#include "Engine/Day/GoalLogEntry.h"
#include "Platform/Foundation/StoreFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class Clock;

// Daily goals, the amounts logged against them, the day start hour and the check-in watermark,
// kept in "goals.json" and written at once after each change. Main thread only.
class DailyGoalsStore : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultDayStartHour = 4;
    static constexpr int keptDays = 180;

    // Loads `folder`/goals.json. A file that cannot be read or holds one bad goal or entry leaves
    // the store empty and is moved aside at once.
    DailyGoalsStore(Clock& clock, const QString& folder, QObject* parent = nullptr);
    ~DailyGoalsStore() override;
    Q_DISABLE_COPY(DailyGoalsStore)

    const QList<DailyGoal>& goals() const { return m_goals; }
    const QList<GoalLogEntry>& entries() const { return m_entries; }
    int dayStartHour() const { return m_dayStartHour; }
    const std::optional<QString>& checkInWatermark() const { return m_checkInWatermark; }
    const QString& filePath() const { return m_file.path(); }
    // Why the file did not keep this store's state, for the page that shows it (StoreFile::problem).
    const QString& fileProblem() const { return m_file.problem(); }
    // Writes the state again when the last write failed; quitting calls it.
    void saveIfBehind();

    // The logical today for this store's day start hour.
    QString today() const;
    QList<DailyGoal> activeGoals() const;
    std::optional<DailyGoal> goal(const QUuid& id) const;
    bool isScheduled(const DailyGoal& goal, const QString& day) const;
    DayHabitRow::Cell cellState(const DailyGoal& goal, const QString& day) const;
    // Met scheduled days in a row up to the day, 0...181; an unmet day itself does not break it.
    int streak(const DailyGoal& goal, const QString& day) const;
    // The most recent of the last seven days that had goals due and nothing logged.
    std::optional<QString> pendingCheckInDay() const;

    // True when an entry was added and written. One that could not be written stays in memory,
    // shown and saved again later (see fileProblem()), and gives false. None for `day` means today.
    bool log(const QUuid& goalID, qint64 amount, const std::optional<QString>& note = std::nullopt,
        const std::optional<QString>& day = std::nullopt);
    void dismissCheckIn(const QString& day);

    // One row per active goal, with cells for the `span` days ending on `day`.
    QList<DayHabitRow> habitRows(const QString& day, int span) const;
    // Logs on a day the goal is due, today or earlier; refuses silently otherwise.
    void logHabit(const QUuid& goalID, const QString& day, qint64 delta);

Q_SIGNALS:
    void entriesChanged();
    // At the end of every save.
    void didChange();
    // After fileProblem() changed.
    void fileProblemChanged();

private:
    bool load(const QJsonDocument& document);
    // False when the file could not be brought up to date.
    bool save();
    QString pruneCutoff() const;
    qint64 total(const QUuid& goalID, const QString& day) const;
    const QHash<QUuid, QHash<QString, qint64>>& index() const;

    Clock& m_clock;
    StoreFile m_file;
    QList<DailyGoal> m_goals;
    QList<GoalLogEntry> m_entries;
    int m_dayStartHour = defaultDayStartHour;
    std::optional<QString> m_checkInWatermark;
    mutable std::optional<QHash<QUuid, QHash<QString, qint64>>> m_countIndex;
};
