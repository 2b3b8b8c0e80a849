#pragma once

#include <QString>

#include <optional>

// How a dictation shortcut works: held for the length of the dictation, or pressed once to
// start and once to stop. NOTE: the raw values are the stored form.
enum class TalkMode {
    hold,
    toggle,
};

QString toString(TalkMode mode);
// Exactly "hold" or "toggle"; anything else is no mode.
std::optional<TalkMode> talkModeFromString(const QString& text);
