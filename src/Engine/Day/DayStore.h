#pragma once

#include "Engine/Day/DayReview.h"
#include "Engine/Day/JournalEntry.h"
#include "Engine/Day/Routine.h"
#include "Engine/Day/TimeBlock.h"
#include "Platform/Foundation/StoreFile.h"
#include "Platform/Foundation/WorkItem.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class Clock;
class MainQueue;

// The day planner's blocks, journal, reviews, routines and focus rhythm, kept in "day.json" and
// written 0.4 s after the last change. Main thread only.
class DayStore : public QObject
{
    Q_OBJECT

public:
    enum class FocusRhythm { off, short_, standard, long_ };

    static QString rawValue(FocusRhythm rhythm);
    static std::optional<FocusRhythm> focusRhythm(const QString& rawValue);
    // Minutes of one focus session and of its break.
    static int sessionLength(FocusRhythm rhythm);
    static int breakLength(FocusRhythm rhythm);

    static constexpr double saveDelay = 0.4;
    static constexpr int blockDays = 180;
    static constexpr int journalDays = 400;

    // Loads `folder`/day.json. A file that cannot be read or holds one bad record leaves the
    // defaults and is moved aside at once.
    DayStore(std::function<int()> dayStartHour, Clock& clock, MainQueue& mainQueue, const QString& folder,
        QObject* parent = nullptr);
    ~DayStore() override;
    Q_DISABLE_COPY(DayStore)

    const QList<TimeBlock>& blocks() const { return m_blocks; }
    const QList<JournalEntry>& journal() const { return m_journal; }
    const QList<Routine>& routines() const { return m_routines; }
    FocusRhythm focusRhythm() const { return m_focusRhythm; }
    const QString& filePath() const { return m_file.path(); }

    // Writes a pending save at once, or the state again when the last write failed; nothing
    // otherwise. Quitting calls it.
    void flushPendingSave();
    // Why the file did not keep this store's state, for the page that shows it (StoreFile::problem).
    const QString& fileProblem() const { return m_file.problem(); }

    QList<TimeBlock> blocks(const QString& day) const;
    // Ordered by logical minute, then by when they were logged.
    QList<JournalEntry> journal(const QString& day) const;
    // The stored review, or an empty one of that day.
    DayReview review(const QString& day) const;
    bool isInterstitialHandled(const QUuid& blockID) const;
    // How many blocks growing the block to `duration` would push; changes nothing.
    int blocksPushed(const QUuid& blockID, int duration) const;

    void addBlock(const TimeBlock& block);
    // Returns the number of other blocks moved.
    int updateBlock(
        const QUuid& blockID, qint64 start, qint64 duration, const QString& title, bool isFocus, bool rippling);
    // Asking for the mark a block already has clears it.
    void setMark(const QUuid& blockID, TimeBlock::Mark mark);
    // Returns the number of other blocks moved.
    int extend(const QUuid& blockID, int minutes, bool rippling);
    void setFocus(const QUuid& blockID, bool isFocus);
    void moveStart(const QUuid& blockID, qint64 minute);
    void removeBlock(const QUuid& blockID);
    void replaceBlocks(const QString& day, const QList<TimeBlock>& blocks);

    // Refuses an entry with an empty text.
    std::optional<JournalEntry> addJournalEntry(const JournalEntry& entry);
    // An empty cleaned text removes the entry.
    void updateJournalEntry(const QUuid& entryID, const QString& text);
    void removeJournalEntry(const QUuid& entryID);
    void setJournalKind(const QUuid& entryID, JournalEntry::Kind kind);
    // A review with nothing written and no rating removes the day's review.
    void setReview(const DayReview& review);
    void markInterstitialHandled(const QUuid& blockID);

Q_SIGNALS:
    // After every change, before its save is scheduled.
    void didChange();
    // After fileProblem() changed.
    void fileProblemChanged();

private:
    struct Move
    {
        qsizetype index;
        int start;
    };

    bool load(const QJsonDocument& document);
    void prune();
    void changed();
    void write();
    qsizetype blockIndex(const QUuid& blockID) const;
    qsizetype entryIndex(const QUuid& entryID) const;
    QList<Move> rippleMoves(const QString& day, const QUuid& excluding, int after, int by) const;
    int applyRipple(const TimeBlock& block, int oldDuration, int newDuration);
    QString logicalToday() const;

    std::function<int()> m_dayStartHour;
    Clock& m_clock;
    MainQueue& m_mainQueue;
    StoreFile m_file;
    QList<TimeBlock> m_blocks;
    QList<JournalEntry> m_journal;
    QList<Routine> m_routines;
    FocusRhythm m_focusRhythm = FocusRhythm::standard;
    QMap<QString, DayReview> m_reviews;
    QSet<QUuid> m_handledInterstitials;
    bool m_routinesEdited = false;
    WorkItem m_pendingSave;
};
