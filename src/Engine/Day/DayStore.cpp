/*
 * Keeps blocks, journal entries, reviews, routines and the focus rhythm in memory and mirrors them
 * to day.json. An edit method finds its record, leaves early when nothing would differ, and
 * otherwise changes the list and calls changed(), which signals and schedules a delayed save.
 * Saving and loading both prune old records first or last, so the file and the memory stay bounded
 * by age. Blocks sit in one list across all days in no time order, and ripple code therefore
 * translates between list positions and slots on the logical day.
 */
#include "Engine/Day/DayStore.h"

#include "Engine/Day/DayRipple.h"
#include "Engine/Day/DaySnapshot.h"
#include "Engine/Day/GoalDay.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/MainQueue.h"

#include <QDir>
#include <QJsonArray>

#include <algorithm>

namespace {

// load() and write() share these names. A renamed key would make existing files read as if that
// part were absent, without an error.
const QString blocksKey = QStringLiteral("blocks");
const QString journalKey = QStringLiteral("journal");
const QString reviewsKey = QStringLiteral("reviews");
const QString routinesKey = QStringLiteral("routines");
const QString handledKey = QStringLiteral("handledInterstitials");
const QString routinesEditedKey = QStringLiteral("routinesEdited");
const QString focusRhythmKey = QStringLiteral("focusRhythm");

// Decodes every element of an optional list; false when the value or one element is bad.
template <typename Record, typename Decode>
bool decodeList(const QJsonValue& value, std::optional<QList<Record>>* out, Decode decode)
{
    // Leaves the output unset, so that the caller can tell an absent list from an empty one.
    // load() relies on this for the routines.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    QList<Record> records;
    for (const QJsonValue& element : value.toArray()) {
        // One bad element rejects the whole list, and the output is assigned only after the last
        // element has been decoded.
        const std::optional<Record> record = decode(element);
        if (!record)
            return false;
        records.append(*record);
    }
    *out = records;
    return true;
}

} // namespace

// These texts are stored in the file. Changing one makes files with the old text load as standard.
QString DayStore::rawValue(FocusRhythm rhythm)
{
    switch (rhythm) {
    case FocusRhythm::off:
        return QStringLiteral("off");
    case FocusRhythm::short_:
        return QStringLiteral("short");
    case FocusRhythm::long_:
        return QStringLiteral("long");
    case FocusRhythm::standard:
        break;
    }
    return QStringLiteral("standard");
}

std::optional<DayStore::FocusRhythm> DayStore::focusRhythm(const QString& raw)
{
    // Compares against rawValue(), so both directions agree. A new rhythm has to be added to this
    // list too, or its stored text would not be recognised.
    for (const FocusRhythm rhythm :
        {FocusRhythm::off, FocusRhythm::short_, FocusRhythm::standard, FocusRhythm::long_}) {
        if (raw == rawValue(rhythm))
            return rhythm;
    }
    return std::nullopt;
}

int DayStore::sessionLength(FocusRhythm rhythm)
{
    switch (rhythm) {
    case FocusRhythm::off:
        // DaySnapshot counts no sessions for a length of 0.
        return 0;
    case FocusRhythm::short_:
        return 15;
    case FocusRhythm::long_:
        return 50;
    case FocusRhythm::standard:
        break;
    }
    return 25;
}

int DayStore::breakLength(FocusRhythm rhythm)
{
    switch (rhythm) {
    case FocusRhythm::off:
        return 0;
    case FocusRhythm::short_:
        return 3;
    case FocusRhythm::long_:
        return 10;
    case FocusRhythm::standard:
        break;
    }
    return 5;
}

DayStore::DayStore(
    std::function<int()> dayStartHour, Clock& clock, MainQueue& mainQueue, const QString& folder, QObject* parent)
    : QObject(parent)
    , m_dayStartHour(std::move(dayStartHour))
    , m_clock(clock)
    , m_mainQueue(mainQueue)
    , m_file(folder + QStringLiteral("/day.json"))
    , m_routines(Routine::defaults())
{
    QDir().mkpath(folder);
    // Registered ahead of the load, so that the handler is in place when the file is first read.
    // The default routines are already set by then, and stay unless the document replaces them.
    m_file.setOnProblemChanged([this] { Q_EMIT fileProblemChanged(); });
    m_file.load([this](const QJsonDocument& document) { return load(document); });
}

DayStore::~DayStore()
{
    // The waiting save captures this store and must not run after it is gone. Cancelling writes
    // nothing, so flushPendingSave() has to be called earlier to keep a last edit.
    m_pendingSave.cancel();
}

bool DayStore::load(const QJsonDocument& document)
{
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QDateTime now = m_clock.now();
    std::optional<QList<TimeBlock>> blocks;
    std::optional<QList<JournalEntry>> journal;
    std::optional<QList<DayReview>> reviews;
    std::optional<QList<Routine>> routines;
    std::optional<QList<QUuid>> handled;
    const auto decodeUuid = [](const QJsonValue& value) {
        return value.isString() ? JsonCoding::decodeUuid(value.toString()) : std::nullopt;
    };
    const QJsonValue edited = object.value(routinesEditedKey);
    const QJsonValue rhythm = object.value(focusRhythmKey);
    // Everything is decoded into locals before a member is touched, so a rejected document leaves
    // the store as it was. The chain stops at the first bad part.
    const bool readable = decodeList(object.value(blocksKey), &blocks, &TimeBlock::fromJson)
        && decodeList(object.value(journalKey), &journal,
            [&](const QJsonValue& value) { return JournalEntry::fromJson(value, now); })
        && decodeList(object.value(reviewsKey), &reviews, &DayReview::fromJson)
        && decodeList(object.value(routinesKey), &routines, &Routine::fromJson)
        && decodeList(object.value(handledKey), &handled, decodeUuid)
        && (edited.isUndefined() || edited.isNull() || edited.isBool())
        && (rhythm.isUndefined() || rhythm.isNull() || rhythm.isString());
    if (!readable)
        return false;
    m_blocks = blocks.value_or(QList<TimeBlock>());
    m_journal = journal.value_or(QList<JournalEntry>());
    for (const DayReview& review : reviews.value_or(QList<DayReview>()))
        m_reviews.insert(review.day, review);
    for (const QUuid& id : handled.value_or(QList<QUuid>()))
        m_handledInterstitials.insert(id);
    m_routinesEdited = edited.toBool(false);
    // An empty list is accepted only when the user's edits are on record. Without that flag an
    // empty or missing list leaves the default routines in place.
    if (routines && (m_routinesEdited || !routines->isEmpty()))
        m_routines = *routines;
    // An unknown text falls back to standard instead of rejecting the file.
    m_focusRhythm = focusRhythm(rhythm.toString()).value_or(FocusRhythm::standard);
    prune();
    return true;
}

QString DayStore::logicalToday() const
{
    // The start hour is fetched on each call, so a changed setting takes effect without the store
    // being told.
    return GoalDay::logicalToday(m_clock.now(), m_dayStartHour());
}

// Drops records older than the kept number of days, counted back from the logical today. Keys are
// compared as text, and a record exactly on the cutoff day stays. If no cutoff key can be formed,
// that group is left alone.
void DayStore::prune()
{
    const QString today = logicalToday();
    if (const auto cutoff = GoalDay::key(today, -blockDays))
        m_blocks.removeIf([&](const TimeBlock& block) { return block.day < *cutoff; });
    if (const auto cutoff = GoalDay::key(today, -journalDays)) {
        m_journal.removeIf([&](const JournalEntry& entry) { return entry.day < *cutoff; });
        // erase() returns the following element, so the iterator must not be advanced again after
        // a removal.
        for (auto it = m_reviews.begin(); it != m_reviews.end();)
            it = it.key() < *cutoff ? m_reviews.erase(it) : std::next(it);
    }
    // Has to follow the trimming of the blocks: an id is kept only while its block is still in the
    // list, which keeps this set from growing for good.
    QSet<QUuid> kept;
    for (const TimeBlock& block : std::as_const(m_blocks)) {
        if (m_handledInterstitials.contains(block.id))
            kept.insert(block.id);
    }
    m_handledInterstitials = kept;
}

// Each call replaces the waiting save, so a burst of edits leads to one write, saveDelay after the
// last of them. Listeners are told at once, before anything is on disk.
void DayStore::changed()
{
    Q_EMIT didChange();
    m_pendingSave.cancel();
    m_pendingSave = m_mainQueue.after(saveDelay, [this] {
        // Cleared before writing, so that flushPendingSave() does not take the finished save for a
        // waiting one.
        m_pendingSave = WorkItem();
        write();
    });
}

void DayStore::flushPendingSave()
{
    // A file that is behind is written again even when no save is waiting, which retries an
    // earlier write that did not get through.
    if (!m_pendingSave.isValid() && !m_file.isBehind())
        return;
    m_pendingSave.cancel();
    m_pendingSave = WorkItem();
    write();
}

void DayStore::write()
{
    prune();
    // With nothing recorded and the settings at their defaults, the file is removed instead of
    // being filled with empty lists.
    if (m_blocks.isEmpty() && m_journal.isEmpty() && m_reviews.isEmpty() && m_handledInterstitials.isEmpty()
        && !m_routinesEdited && m_focusRhythm == FocusRhythm::standard) {
        m_file.remove();
        return;
    }
    QJsonArray blocks;
    for (const TimeBlock& block : std::as_const(m_blocks))
        blocks.append(block.toJson());
    QJsonArray journal;
    for (const JournalEntry& entry : std::as_const(m_journal))
        journal.append(entry.toJson());
    // The map keeps its reviews in ascending day order.
    QJsonArray reviews;
    for (const DayReview& review : std::as_const(m_reviews))
        reviews.append(review.toJson());
    QJsonArray routines;
    for (const Routine& routine : std::as_const(m_routines))
        routines.append(routine.toJson());
    QJsonArray handled;
    for (const QUuid& id : std::as_const(m_handledInterstitials))
        handled.append(JsonCoding::encodeUuid(id));
    const QJsonObject object {
        {blocksKey, blocks},
        {journalKey, journal},
        {reviewsKey, reviews},
        {routinesKey, routines},
        {handledKey, handled},
        {routinesEditedKey, m_routinesEdited},
        {focusRhythmKey, rawValue(m_focusRhythm)},
    };
    // A failed write leaves the old file (and says so); the next save writes the whole state again.
    m_file.write(JsonCoding::compact(QJsonDocument(object)));
}

// Returns -1 for an unknown id. The position holds only until the list is next changed, so callers
// look it up anew for each edit.
qsizetype DayStore::blockIndex(const QUuid& blockID) const
{
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        if (m_blocks[i].id == blockID)
            return i;
    }
    return -1;
}

qsizetype DayStore::entryIndex(const QUuid& entryID) const
{
    for (qsizetype i = 0; i < m_journal.size(); ++i) {
        if (m_journal[i].id == entryID)
            return i;
    }
    return -1;
}

QList<TimeBlock> DayStore::blocks(const QString& day) const
{
    QList<TimeBlock> result;
    for (const TimeBlock& block : m_blocks) {
        if (block.day == day)
            result.append(block);
    }
    return result;
}

QList<JournalEntry> DayStore::journal(const QString& day) const
{
    QList<JournalEntry> result;
    for (const JournalEntry& entry : m_journal) {
        if (entry.day == day)
            result.append(entry);
    }
    // Read once, so that the whole sort uses the same start hour. Entries logged for the same
    // minute are ordered by when they were written down.
    const int hour = m_dayStartHour();
    std::stable_sort(result.begin(), result.end(), [hour](const JournalEntry& a, const JournalEntry& b) {
        const int first = DaySnapshot::logicalMinute(a.minute, hour);
        const int second = DaySnapshot::logicalMinute(b.minute, hour);
        if (first != second)
            return first < second;
        return a.loggedAt < b.loggedAt;
    });
    return result;
}

DayReview DayStore::review(const QString& day) const
{
    // A day without a stored review yields an empty one that already carries the day, so it can be
    // filled in and passed to setReview().
    return m_reviews.value(day, DayReview::empty(day));
}

bool DayStore::isInterstitialHandled(const QUuid& blockID) const
{
    return m_handledInterstitials.contains(blockID);
}

// Works out where the day's other blocks would go and changes nothing. Both applyRipple() and
// blocksPushed() use it, so the preview and the real edit follow the same rules. `after` is in
// logical minutes.
QList<DayStore::Move> DayStore::rippleMoves(const QString& day, const QUuid& excluding, int after, int by) const
{
    if (by < 1)
        return {};
    const int hour = m_dayStartHour();
    QList<qsizetype> positions;
    QList<DayRipple::Slot> slots;
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const TimeBlock& block = m_blocks[i];
        if (block.day != day || block.id == excluding)
            continue;
        positions.append(i);
        // Blocks marked done or skipped are fixed: they keep their time while the push passes over
        // them.
        slots.append(
            {DaySnapshot::logicalMinute(block.start, hour), block.duration, block.mark == TimeBlock::Mark::unmarked});
    }
    QList<Move> moves;
    // The last argument is the final minute of the logical day. With a start hour of 4 it is 1679,
    // which is 03:59 on the clock.
    const QMap<int, int> pushed = DayRipple::push(slots, after, by, hour * 60 + 1439);
    for (auto it = pushed.begin(); it != pushed.end(); ++it)
        moves.append({positions[it.key()], it.value() % 1440});
    // Slot indices follow the list order, so the moves are already sorted by position.
    return moves;
}

// Expects the block to hold its new duration already and takes the old one separately, because the
// push starts from the old end. A block at 600 grown from 30 to 45 pushes by 15 from minute 630.
// Returns how many blocks moved, and leaves calling changed() to the caller.
int DayStore::applyRipple(const TimeBlock& block, int oldDuration, int newDuration)
{
    const int after = DaySnapshot::logicalMinute(block.start, m_dayStartHour()) + oldDuration;
    const QList<Move> moves = rippleMoves(block.day, block.id, after, newDuration - oldDuration);
    for (const Move& move : moves)
        m_blocks[move.index].start = move.start;
    return int(moves.size());
}

int DayStore::blocksPushed(const QUuid& blockID, int duration) const
{
    const qsizetype index = blockIndex(blockID);
    // Only growth pushes other blocks, so an equal or shorter duration counts as none.
    if (index < 0 || duration <= m_blocks[index].duration)
        return 0;
    const TimeBlock& block = m_blocks[index];
    const int after = DaySnapshot::logicalMinute(block.start, m_dayStartHour()) + block.duration;
    return int(rippleMoves(block.day, block.id, after, duration - block.duration).size());
}

void DayStore::addBlock(const TimeBlock& block)
{
    m_blocks.append(block);
    changed();
}

// Returns the number of other blocks moved. An unknown id, a title that is empty after cleaning
// and an edit without effect also return 0, and none of these signals or saves.
int DayStore::updateBlock(
    const QUuid& blockID, qint64 start, qint64 duration, const QString& title, bool isFocus, bool rippling)
{
    const qsizetype index = blockIndex(blockID);
    if (index < 0)
        return 0;
    const QString cleaned = TimeBlock::cleanTitle(title);
    if (cleaned.isEmpty())
        return 0;
    const int newStart = TimeBlock::clampStart(start);
    const int newDuration = TimeBlock::clampDuration(duration);
    TimeBlock& block = m_blocks[index];
    // Compares the clamped and cleaned values, so input that differs only before cleaning is no
    // change.
    if (block.start == newStart && block.duration == newDuration && block.title == cleaned && block.isFocus == isFocus)
        return 0;
    const int oldStart = block.start;
    const int oldDuration = block.duration;
    block.start = newStart;
    block.duration = newDuration;
    block.title = cleaned;
    block.isFocus = isFocus;
    int moved = 0;
    // Pushes only when the block grows in place. Once its start changes as well, the other blocks
    // stay where they are.
    if (rippling && newStart == oldStart && newDuration > oldDuration)
        moved = applyRipple(m_blocks[index], oldDuration, newDuration);
    changed();
    return moved;
}

void DayStore::setMark(const QUuid& blockID, TimeBlock::Mark mark)
{
    const qsizetype index = blockIndex(blockID);
    if (index < 0)
        return;
    const TimeBlock::Mark current = m_blocks[index].mark;
    // Setting the mark a block already has takes it off again, so the same call works as a toggle.
    const TimeBlock::Mark next = mark == current ? TimeBlock::Mark::unmarked : mark;
    if (next == current)
        return;
    m_blocks[index].mark = next;
    changed();
}

// Changes the duration by a number of minutes, negative to shorten, and keeps the result within
// 5...600. A block already at the bound it would cross is left alone, without a signal.
int DayStore::extend(const QUuid& blockID, int minutes, bool rippling)
{
    const qsizetype index = blockIndex(blockID);
    if (index < 0)
        return 0;
    const int old = m_blocks[index].duration;
    int duration = old + minutes;
    if (duration <= 4) {
        if (old == 5)
            return 0;
        duration = 5;
    } else if (duration >= 600) {
        if (old == 600)
            return 0;
        // The push uses the limited value: 590 plus 30 becomes 600, so later blocks are pushed by
        // 10, not 30.
        duration = 600;
    } else if (minutes == 0) {
        return 0;
    }
    m_blocks[index].duration = duration;
    // After shortening, the difference is negative and rippleMoves() returns nothing, so later
    // blocks are not pulled forward.
    const int moved = rippling ? applyRipple(m_blocks[index], old, duration) : 0;
    changed();
    return moved;
}

void DayStore::setFocus(const QUuid& blockID, bool isFocus)
{
    const qsizetype index = blockIndex(blockID);
    if (index < 0 || m_blocks[index].isFocus == isFocus)
        return;
    m_blocks[index].isFocus = isFocus;
    changed();
}

void DayStore::moveStart(const QUuid& blockID, qint64 minute)
{
    const qsizetype index = blockIndex(blockID);
    // Clamped before the comparison, so a minute outside the range that lands on the present start
    // is no change. Other blocks are not pushed.
    const int start = TimeBlock::clampStart(minute);
    if (index < 0 || m_blocks[index].start == start)
        return;
    m_blocks[index].start = start;
    changed();
}

void DayStore::removeBlock(const QUuid& blockID)
{
    if (m_blocks.removeIf([&](const TimeBlock& block) { return block.id == blockID; }) == 0)
        return;
    // The handled id goes with its block, as nothing would refer to it any more.
    m_handledInterstitials.remove(blockID);
    changed();
}

void DayStore::replaceBlocks(const QString& day, const QList<TimeBlock>& replacement)
{
    const QList<TimeBlock> current = blocks(day);
    // List equality includes the order, so the same blocks in another order count as a
    // replacement.
    if (current == replacement)
        return;
    QSet<QUuid> kept;
    for (const TimeBlock& block : replacement)
        kept.insert(block.id);
    // Blocks that survive under the same id keep their handled state. For those that disappear it
    // is forgotten.
    for (const TimeBlock& block : current) {
        if (!kept.contains(block.id))
            m_handledInterstitials.remove(block.id);
    }
    m_blocks.removeIf([&](const TimeBlock& block) { return block.day == day; });
    // The new blocks go to the end of the list as given. Their own day field decides where they
    // show up, so it has to match `day`.
    m_blocks.append(replacement);
    changed();
}

std::optional<JournalEntry> DayStore::addJournalEntry(const JournalEntry& entry)
{
    // Only an empty text is refused, and the returned entry tells the caller that it was stored.
    if (entry.text.isEmpty())
        return std::nullopt;
    m_journal.append(entry);
    changed();
    return entry;
}

void DayStore::updateJournalEntry(const QUuid& entryID, const QString& text)
{
    const qsizetype index = entryIndex(entryID);
    if (index < 0)
        return;
    const QString cleaned = JournalEntry::cleanText(text);
    // Text that is empty after cleaning deletes the entry, so clearing the text is also a way to
    // remove it.
    if (cleaned.isEmpty())
        m_journal.removeAt(index);
    else if (cleaned == m_journal[index].text)
        return;
    else
        m_journal[index].text = cleaned;
    changed();
}

void DayStore::removeJournalEntry(const QUuid& entryID)
{
    if (m_journal.removeIf([&](const JournalEntry& entry) { return entry.id == entryID; }) == 0)
        return;
    changed();
}

void DayStore::setJournalKind(const QUuid& entryID, JournalEntry::Kind kind)
{
    const qsizetype index = entryIndex(entryID);
    if (index < 0 || m_journal[index].kind == kind)
        return;
    m_journal[index].kind = kind;
    changed();
}

void DayStore::setReview(const DayReview& review)
{
    const auto stored = m_reviews.constFind(review.day);
    if (stored != m_reviews.constEnd() && *stored == review)
        return;
    // A review with neither an answer nor a rating is removed instead of stored, which lets
    // write() treat a store without real reviews as empty. A rating alone is enough to keep it.
    if (review.written() > 0 || review.focus != 0)
        m_reviews.insert(review.day, review);
    else
        m_reviews.remove(review.day);
    changed();
}

void DayStore::markInterstitialHandled(const QUuid& blockID)
{
    if (m_handledInterstitials.contains(blockID))
        return;
    // The id should belong to a block in the list, since prune() drops the others at the next
    // save.
    m_handledInterstitials.insert(blockID);
    changed();
}
