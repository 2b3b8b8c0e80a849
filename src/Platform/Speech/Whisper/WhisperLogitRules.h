#pragma once

#include "Platform/Speech/Whisper/WhisperVocabulary.h"

#include <span>
#include <vector>

// What a decode may sample next, applied to one sequence's logits in place (−∞ forbids a token):
// blank and end of text forbidden at the first step, the model's suppressed tokens always, and,
// with timestamps, the timestamp grammar: pairs, never decreasing, an early first timestamp, and a
// forced timestamp when timestamps together outweigh every text token.
class WhisperLogitRules
{
public:
    struct Settings
    {
        // config.json's suppress_ids and suppress_ids_begin.
        std::vector<int> suppress;
        std::vector<int> suppressAtBegin;
        bool timestamps = true;
        // The latest first timestamp, in 0.02 s steps (1.0 s).
        int maxInitialTimestampIndex = 50;
    };

    WhisperLogitRules(const WhisperSpecialTokens& specials, Settings settings);

    // `sampled` holds the tokens sampled so far in this window (after the initial ones).
    void apply(std::span<const int> sampled, std::span<float> logits) const;

private:
    WhisperSpecialTokens m_specials;
    Settings m_settings;
};
