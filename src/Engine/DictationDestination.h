#pragma once

#include "Engine/DayVoiceTarget.h"

// Where a dictation goes: pasted into the focused field, captured as a note, or into the day
// planner at a given place. Equal when the kind and, for day, the target are equal.
struct DictationDestination
{
    enum class Kind {
        day,
        insert,
        bubble,
    };

    Kind kind = Kind::insert;
    // Meaningful only for Kind::day.
    DayVoiceTarget dayTarget = DayVoiceTarget::journal;

    static DictationDestination insert() { return {Kind::insert, DayVoiceTarget::journal}; }
    static DictationDestination bubble() { return {Kind::bubble, DayVoiceTarget::journal}; }
    static DictationDestination day(DayVoiceTarget target) { return {Kind::day, target}; }

    bool operator==(const DictationDestination& other) const
    {
        return kind == other.kind && (kind != Kind::day || dayTarget == other.dayTarget);
    }
    // The ownership test of stop(owner:) compares kinds only: every day target is alike.
    bool sameKind(const DictationDestination& other) const { return kind == other.kind; }
};
