/*
 * Packs one user request into a flat value: a kind plus a payload field for each sort of detail,
 * so a single callback type can carry any request. The factories build on withID, withText or a
 * default action and fill in what their kind needs, leaving the other fields at their defaults.
 * Whoever receives an action reads kind first and then the fields that kind uses; nothing here
 * checks that the two match.
 */
#pragma once

#include "Engine/Day/DayReview.h"
#include "Engine/Day/JournalEntry.h"
#include "Engine/Day/TimeBlock.h"

#include <QString>
#include <QUuid>

// One thing the user did in the Day tab, as its sub-views report it; the Day tab carries it out.
struct DayAction
{
    // The last five kinds from startNext to openHabitSettings carry no payload and have no factory
    // of their own; they are built with plain().
    enum class Kind {
        toggleBlock,
        markBlock,
        extendBlock,
        editBlock,
        toggleBlockFocus,
        editBlockInPlanner,
        deleteBlock,
        quickAddBlock,
        logJournal,
        editJournal,
        setJournalKind,
        deleteJournal,
        logInterstitial,
        updateReview,
        carryIntoTomorrow,
        logHabit,
        openCheckInDay,
        dismissCheckIn,
        startNext,
        openPlanner,
        copyToday,
        skipInterstitial,
        openHabitSettings,
    };

    // A default-built action is already a valid openPlanner request, not an empty one, so "no
    // action" has to be expressed outside the type, for example with std::optional.
    Kind kind = Kind::openPlanner;
    // Block, entry or goal id.
    QUuid id;
    // Set by markBlock alone. In any other kind, unmarked is just the default and does not ask for
    // a mark to be cleared.
    TimeBlock::Mark mark = TimeBlock::Mark::unmarked;
    bool rippling = false;
    // A typed or spoken line, or a day key.
    QString text;
    // Set by logJournal and setJournalKind; logInterstitial leaves it at note.
    JournalEntry::Kind journalKind = JournalEntry::Kind::note;
    // editJournal leaves this at typed, so for an edit it says nothing about how the text was
    // entered.
    JournalEntry::Source source = JournalEntry::Source::typed;
    DayReview review;
    // Set by logHabit and passed on as given, with no range check, so negative values get through.
    int delta = 0;

    // Compares every field, including those the kind does not use, so a factory that left stray
    // data in one would make equal requests differ.
    bool operator==(const DayAction&) const = default;

    static DayAction toggleBlock(const QUuid& id) { return withID(Kind::toggleBlock, id); }
    static DayAction markBlock(const QUuid& id, TimeBlock::Mark mark)
    {
        DayAction action = withID(Kind::markBlock, id);
        action.mark = mark;
        return action;
    }
    static DayAction extendBlock(const QUuid& id, bool rippling)
    {
        DayAction action = withID(Kind::extendBlock, id);
        action.rippling = rippling;
        return action;
    }
    static DayAction editBlock(const QUuid& id) { return withID(Kind::editBlock, id); }
    static DayAction toggleBlockFocus(const QUuid& id) { return withID(Kind::toggleBlockFocus, id); }
    static DayAction editBlockInPlanner(const QUuid& id) { return withID(Kind::editBlockInPlanner, id); }
    static DayAction deleteBlock(const QUuid& id) { return withID(Kind::deleteBlock, id); }
    static DayAction quickAddBlock(const QString& line) { return withText(Kind::quickAddBlock, line); }
    static DayAction logJournal(const QString& text, JournalEntry::Kind kind, JournalEntry::Source source)
    {
        DayAction action = withText(Kind::logJournal, text);
        action.journalKind = kind;
        action.source = source;
        return action;
    }
    static DayAction editJournal(const QUuid& id, const QString& text)
    {
        DayAction action = withID(Kind::editJournal, id);
        action.text = text;
        return action;
    }
    static DayAction setJournalKind(const QUuid& id, JournalEntry::Kind kind)
    {
        DayAction action = withID(Kind::setJournalKind, id);
        action.journalKind = kind;
        return action;
    }
    static DayAction deleteJournal(const QUuid& id) { return withID(Kind::deleteJournal, id); }
    static DayAction logInterstitial(const QString& text, JournalEntry::Source source)
    {
        DayAction action = withText(Kind::logInterstitial, text);
        action.source = source;
        return action;
    }
    static DayAction updateReview(const DayReview& review)
    {
        DayAction action;
        action.kind = Kind::updateReview;
        action.review = review;
        return action;
    }
    static DayAction carryIntoTomorrow(const QString& line) { return withText(Kind::carryIntoTomorrow, line); }
    static DayAction logHabit(const QUuid& id, int delta)
    {
        DayAction action = withID(Kind::logHabit, id);
        action.delta = delta;
        return action;
    }
    static DayAction openCheckInDay(const QString& day) { return withText(Kind::openCheckInDay, day); }
    static DayAction dismissCheckIn(const QString& day) { return withText(Kind::dismissCheckIn, day); }
    // Accepts any kind, but one that needs a payload would go out with a null id or empty text;
    // use its own factory instead.
    static DayAction plain(Kind kind)
    {
        DayAction action;
        action.kind = kind;
        return action;
    }

private:
    static DayAction withID(Kind kind, const QUuid& id)
    {
        DayAction action;
        action.kind = kind;
        action.id = id;
        return action;
    }
    static DayAction withText(Kind kind, const QString& text)
    {
        DayAction action;
        action.kind = kind;
        action.text = text;
        return action;
    }
};
