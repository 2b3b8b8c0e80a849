#pragma once

#include "Platform/Speech/SpeechEngine.h"

#include <QStringList>

// Gives the engine's lower-case, unpunctuated words what a neural engine gives and what the
// booster, the second ear and the formatter assume: sentence case, the pronoun I, weekdays,
// months and words only ever written with a capital, and sentence ends ('.' or '?' when the
// sentence asks), with sentence breaks at long pauses between words. Words that the user's
// custom words or shortcuts spell are left exactly as the engine gave them.
namespace TranscriptStyler {

// The pause between two words, in seconds, that ends a sentence.
inline constexpr double kSentencePause = 0.8;

// Cases and punctuates the recognition's text and its token timings alike (still one token per
// word: a sentence's mark ends its last word's token). Thread-safe.
void apply(Recognition& recognition);

// Replaces the words never to touch (compared in lower case). Callable from any thread.
void setKeptWords(const QStringList& words);

} // namespace TranscriptStyler
