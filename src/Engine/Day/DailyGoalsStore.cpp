/*
 * Keeps goals and their logged amounts in memory and mirrors them to one JSON file. Taking an
 * amount back appends a negative entry, and entries leave only when they are pruned by age.
 * Scheduled days, streaks, cells and the check-in question are worked out from day totals in a
 * lazily built index, so code that changes the entries must reset it. Logging and dismissing end
 * in save(), which prunes, writes and signals. Days are text keys compared as strings, which needs
 * a key format whose text order is date order.
 */
#include "Engine/Day/DailyGoalsStore.h"

#include "Engine/Day/DayJsonReader.h"
#include "Engine/Day/GoalDay.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Text.h"

#include <QDir>
#include <QJsonArray>

#include <algorithm>

namespace {

const QString goalsKey = QStringLiteral("goals");
const QString entriesKey = QStringLiteral("entries");
const QString dayStartHourKey = QStringLiteral("dayStartHour");
const QString watermarkKey = QStringLiteral("checkInWatermark");

// An entry on the cutoff day itself is kept. An empty cutoff means that no cutoff key could be
// worked out, and then nothing is dropped.
QList<GoalLogEntry> pruned(const QList<GoalLogEntry>& entries, const QString& cutoff)
{
    if (cutoff.isEmpty())
        return entries;
    QList<GoalLogEntry> kept;
    for (const GoalLogEntry& entry : entries) {
        if (!(entry.day < cutoff))
            kept.append(entry);
    }
    return kept;
}

} // namespace

DailyGoalsStore::DailyGoalsStore(Clock& clock, const QString& folder, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_file(folder + QStringLiteral("/goals.json"))
{
    QDir().mkpath(folder);
    m_file.setOnProblemChanged([this] { Q_EMIT fileProblemChanged(); });
    m_file.load([this](const QJsonDocument& document) { return load(document); });
}

DailyGoalsStore::~DailyGoalsStore() = default;

bool DailyGoalsStore::load(const QJsonDocument& document)
{
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QJsonValue goals = object.value(goalsKey);
    const QJsonValue entries = object.value(entriesKey);
    if (!goals.isArray() || !entries.isArray())
        return false;
    QList<DailyGoal> loadedGoals;
    for (const QJsonValue& value : goals.toArray()) {
        const auto goal = DailyGoal::fromJson(value);
        if (!goal)
            return false;
        loadedGoals.append(*goal);
    }
    // One moment serves all the entries, so they are read against the same "now".
    const QDateTime now = m_clock.now();
    QList<GoalLogEntry> loadedEntries;
    for (const QJsonValue& value : entries.toArray()) {
        const auto entry = GoalLogEntry::fromJson(value, now);
        if (!entry)
            return false;
        loadedEntries.append(*entry);
    }
    DayJsonReader reader(object);
    const auto hour = reader.integer(dayStartHourKey);
    const auto watermark = reader.string(watermarkKey);
    if (reader.failed())
        return false;
    // Members are assigned only after everything has parsed, so a file with one bad part changes
    // nothing in the store.
    m_goals = loadedGoals;
    m_dayStartHour = int(std::clamp<qint64>(hour.value_or(defaultDayStartHour), 0, 11));
    m_checkInWatermark = watermark;
    // Pruning has to follow the hour set above: the cutoff counts back from today(), which depends
    // on it.
    m_entries = pruned(loadedEntries, pruneCutoff());
    return true;
}

QString DailyGoalsStore::pruneCutoff() const
{
    return GoalDay::key(today(), -keptDays).value_or(QString());
}

QString DailyGoalsStore::today() const
{
    return GoalDay::logicalToday(m_clock.now(), m_dayStartHour);
}

QList<DailyGoal> DailyGoalsStore::activeGoals() const
{
    QList<DailyGoal> active;
    for (const DailyGoal& goal : m_goals) {
        if (!goal.archived)
            active.append(goal);
    }
    return active;
}

std::optional<DailyGoal> DailyGoalsStore::goal(const QUuid& id) const
{
    for (const DailyGoal& goal : m_goals) {
        if (goal.id == id)
            return goal;
    }
    return std::nullopt;
}

// Sums the amounts by goal and then by day, on the first call after a reset. The returned
// reference is good only until the next reset.
const QHash<QUuid, QHash<QString, qint64>>& DailyGoalsStore::index() const
{
    if (!m_countIndex) {
        QHash<QUuid, QHash<QString, qint64>> totals;
        for (const GoalLogEntry& entry : m_entries)
            totals[entry.goalID][entry.day] += entry.amount;
        m_countIndex = totals;
    }
    return *m_countIndex;
}

// A goal or day without entries gives 0, and a sum below zero reads as 0.
qint64 DailyGoalsStore::total(const QUuid& goalID, const QString& day) const
{
    return qMax<qint64>(0, index().value(goalID).value(day, 0));
}

bool DailyGoalsStore::isScheduled(const DailyGoal& goal, const QString& day) const
{
    if (goal.archived || day < goal.createdOn)
        return false;
    // A key whose weekday cannot be worked out counts as not due.
    const auto weekday = GoalDay::weekday(day);
    return weekday && goal.weekdays.contains(*weekday);
}

DayHabitRow::Cell DailyGoalsStore::cellState(const DailyGoal& goal, const QString& day) const
{
    // The schedule is asked first, so an amount logged on a day that is not due does not show. On
    // a due day with target 3, a total of 3 is met, 1 is started and 0 is missed, or off if the
    // day is still to come.
    if (!isScheduled(goal, day))
        return DayHabitRow::Cell::off;
    const qint64 dayTotal = total(goal.id, day);
    if (dayTotal >= goal.target)
        return DayHabitRow::Cell::met;
    if (dayTotal > 0)
        return DayHabitRow::Cell::started;
    if (day > today())
        return DayHabitRow::Cell::off;
    return DayHabitRow::Cell::missed;
}

// Counts back from the day before `day`, then adds `day` itself if it is due and met. For a Monday
// and Wednesday goal asked about on Thursday, Wednesday counts, Tuesday is skipped and Monday
// counts; the first due day that was not met ends the walk.
int DailyGoalsStore::streak(const DailyGoal& goal, const QString& day) const
{
    if (goal.archived)
        return 0;
    int prior = 0;
    // Older entries are pruned, so a longer walk back from today would find no totals to count.
    for (int back = 1; back <= keptDays; ++back) {
        const auto key = GoalDay::key(day, -back);
        if (!key || *key < goal.createdOn)
            break;
        const auto weekday = GoalDay::weekday(*key);
        if (!weekday || !goal.weekdays.contains(*weekday))
            continue;
        if (total(goal.id, *key) < goal.target)
            break;
        ++prior;
    }
    const bool metOnDay = isScheduled(goal, day) && total(goal.id, day) >= goal.target;
    return prior + (metOnDay ? 1 : 0);
}

std::optional<QString> DailyGoalsStore::pendingCheckInDay() const
{
    const QList<DailyGoal> active = activeGoals();
    if (active.isEmpty())
        return std::nullopt;
    const QString todayKey = today();
    for (int back = 1; back <= 7; ++back) {
        const auto key = GoalDay::key(todayKey, -back);
        if (!key)
            continue;
        // Keys get smaller as the walk goes back, so once one is at or before the watermark, the
        // remaining ones are too.
        if (m_checkInWatermark && !(*key > *m_checkInWatermark))
            return std::nullopt;
        bool anyScheduled = false;
        bool checkedIn = false;
        for (const DailyGoal& goal : active) {
            if (!isScheduled(goal, *key))
                continue;
            anyScheduled = true;
            // One goal with an amount is enough for the whole day to count as checked in.
            checkedIn = checkedIn || total(goal.id, *key) > 0;
        }
        if (anyScheduled && !checkedIn)
            return key;
    }
    return std::nullopt;
}

bool DailyGoalsStore::log(
    const QUuid& goalID, qint64 amount, const std::optional<QString>& note, const std::optional<QString>& day)
{
    if (amount == 0 || !goal(goalID))
        return false;
    const QString todayKey = today();
    const QString logDay = day.value_or(todayKey);
    // An entry older than what the file keeps would be pruned by the save that follows.
    const QString cutoff = pruneCutoff();
    if (!cutoff.isEmpty() && logDay < cutoff)
        return false;
    // A removal is limited to what the day holds: with a total of 3, -5 becomes -3, and with a
    // total of 0 no entry is added.
    if (amount < 0) {
        const qint64 removable = total(goalID, logDay);
        amount = -qMin(removable, -amount);
        if (amount == 0)
            return false;
    }
    std::optional<QString> cleanedNote;
    if (note) {
        const QString trimmed = Text::trimmedWhitespaceAndNewlines(*note);
        if (!trimmed.isEmpty())
            cleanedNote = Text::graphemePrefix(trimmed, 280);
    }
    m_entries.append({QUuid::createUuid(), goalID, logDay, amount, cleanedNote, m_clock.now()});
    // The index has to go before the signal, because a listener may ask for totals right away.
    m_countIndex.reset();
    // Logging on a past day also settles the check-in for that day and those before it. An entry
    // for today leaves the watermark alone, so yesterday can still be asked about.
    if (logDay < todayKey && (!m_checkInWatermark || *m_checkInWatermark < logDay))
        m_checkInWatermark = logDay;
    Q_EMIT entriesChanged();
    return save();
}

void DailyGoalsStore::dismissCheckIn(const QString& day)
{
    // The watermark moves forward only; an older day leaves it in place, though the state is still
    // saved.
    if (!m_checkInWatermark || *m_checkInWatermark < day)
        m_checkInWatermark = day;
    save();
}

bool DailyGoalsStore::save()
{
    // The cutoff moves on with the clock while the store lives, so each save prunes again and
    // memory matches what is written.
    const QList<GoalLogEntry> kept = pruned(m_entries, pruneCutoff());
    const bool entriesPruned = kept.size() != m_entries.size();
    m_entries = kept;
    m_countIndex.reset();
    if (entriesPruned)
        Q_EMIT entriesChanged();
    bool saved = false;
    // With no goals, no entries and the default hour, the file is removed instead of written. A
    // watermark alone does not keep it.
    if (!m_goals.isEmpty() || !m_entries.isEmpty() || m_dayStartHour != defaultDayStartHour) {
        QJsonArray goals;
        for (const DailyGoal& goal : std::as_const(m_goals))
            goals.append(goal.toJson());
        QJsonArray entries;
        for (const GoalLogEntry& entry : std::as_const(m_entries))
            entries.append(entry.toJson());
        QJsonObject object {{goalsKey, goals}, {entriesKey, entries}, {dayStartHourKey, m_dayStartHour}};
        if (m_checkInWatermark)
            object.insert(watermarkKey, *m_checkInWatermark);
        // A failed write leaves the old file (and says so); the state in memory stays.
        saved = m_file.write(JsonCoding::compact(QJsonDocument(object)));
    } else {
        saved = m_file.remove();
    }
    // Sent after a failed write as well, since the state in memory may have changed all the same.
    Q_EMIT didChange();
    return saved;
}

void DailyGoalsStore::saveIfBehind()
{
    if (m_file.isBehind())
        save();
}

QList<DayHabitRow> DailyGoalsStore::habitRows(const QString& day, int span) const
{
    QStringList days;
    // A span of 7 gives offsets -6...0, so the cells run from the oldest day to `day`. A day whose
    // key cannot be worked out gets no cell.
    for (int offset = 1 - span; offset <= 0; ++offset) {
        if (const auto key = GoalDay::key(day, offset))
            days.append(*key);
    }
    QList<DayHabitRow> rows;
    for (const DailyGoal& goal : activeGoals()) {
        DayHabitRow row {
            goal.id, goal.title, {}, streak(goal, day), total(goal.id, day), goal.target, goal.cadenceDescription()};
        for (const QString& key : std::as_const(days))
            row.cells.append(cellState(goal, key));
        rows.append(row);
    }
    return rows;
}

void DailyGoalsStore::logHabit(const QUuid& goalID, const QString& day, qint64 delta)
{
    const auto found = goal(goalID);
    // log() itself accepts days that are not due or still to come, so these checks have to be made
    // here.
    if (!found || day > today() || !isScheduled(*found, day))
        return;
    log(goalID, delta, std::nullopt, day);
}
