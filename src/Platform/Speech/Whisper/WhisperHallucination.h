#pragma once

#include <QString>

#include <span>

// What Whisper writes for audio without speech: the words of its prompt (the custom-word glossary,
// the text before) said back, or a phrase of the subtitles it learnt from ("Thank you.", "[music]",
// a line of lyrics in brackets). Such text on audio with little speech energy is no speech.
namespace WhisperHallucination {

// Seconds of 16 kHz samples whose speech band (250–4000 Hz) stands 15 dB or more above the
// recording's own background (its quietest tenth), counted only in runs of 50 ms or more: a
// syllable has them, steady noise, a hum, a held tone and clicks do not.
double speechSeconds(std::span<const float> samples);

// Whether every word of `text` is a word of `prompt`, or `text` is a phrase made up for silence.
bool isMadeUp(const QString& text, const QString& prompt);

// Less speech than the shortest word takes.
constexpr double kLittleSpeechSeconds = 0.15;

} // namespace WhisperHallucination
