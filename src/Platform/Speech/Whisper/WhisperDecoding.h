#pragma once

#include "Platform/Speech/Whisper/WhisperLogitRules.h"
#include "Platform/Speech/Whisper/WhisperWordAlignment.h"

#include <functional>
#include <span>
#include <utility>
#include <vector>

class WhisperTextDecoder;
class WhisperTokenizer;

struct WhisperDecodingOptions
{
    // 1 decodes greedily.
    int beamSize = 5;
    double patience = 1.0;
    // Candidates sampled at a temperature above zero.
    int bestOf = 5;
    // Tried in turn until a result passes both quality tests.
    std::vector<double> temperatures {0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
    // Repetitive text compresses too well.
    double compressionRatioThreshold = 2.4;
    double logProbThreshold = -1.0;
    // Above it (with a low average log-probability too) a window is silence.
    double noSpeechThreshold = 0.6;
    // Most tokens sampled in one window.
    int sampleLength = 224;
    bool wordTimings = true;
    // Seed of the sampling at temperatures above zero, so that a decode repeats exactly.
    unsigned seed = 0;
};

// One decode of one 30 s window.
struct WhisperWindowDecode
{
    // The sampled tokens, text and timestamps, without the closing end of text.
    std::vector<int> tokens;
    // Per token: its probability among the text tokens alone, from the unfiltered logits (0 for a
    // timestamp).
    std::vector<float> probabilities;
    double sumLogProb = 0.0;
    double avgLogProb = 0.0;
    float noSpeechProbability = 0.0f;
    double temperature = 0.0;
    double compressionRatio = 0.0;
};

// What a whole recording decodes to.
struct WhisperTranscript
{
    // Text tokens of every kept window, in order, with their probabilities.
    std::vector<int> textTokens;
    std::vector<float> probabilities;
    std::vector<WhisperWord> words;
};

// Greedy, beam and sampled decoding over a text decoder, the temperature fallback, the silence
// test, the previous-text prompt, and the walk through a long recording window by window.
// The current task's cancellation is looked at between decoder steps (throws CancelledError).
class WhisperDecoding
{
public:
    // `startSequence` is <|startoftranscript|> with the language and task tokens.
    WhisperDecoding(WhisperTextDecoder& decoder, const WhisperTokenizer& tokenizer, const WhisperLogitRules& rules,
        std::vector<int> startSequence, WhisperDecodingOptions options);

    // One decode of the encoded window at one temperature (beam search at 0 with a beam above 1).
    // `initial` ends with the start sequence.
    WhisperWindowDecode decodeWindow(std::span<const int> initial, double temperature);
    // Temperatures in turn until the result is neither repetitive nor improbable, or is silence.
    WhisperWindowDecode decodeWithFallback(std::span<const int> initial);

    // Decodes `frames` mel frames (100 per second) window by window: `encodeWindow(seek, count)`
    // must encode the `count` (≤ 3000) frames from frame `seek`. `alignmentHeads` give the word
    // timings.
    WhisperTranscript transcribe(int frames, const std::function<void(int seek, int count)>& encodeWindow,
        std::span<const std::pair<int, int>> alignmentHeads);

    // The tokens a window starts from: the previous text (its last 223 tokens) behind
    // <|startofprev|>, then the start sequence.
    std::vector<int> initialTokens(std::span<const int> previous) const;
    // UTF-8 length over zlib-compressed length.
    static double compressionRatio(const QString& text);

private:
    struct Hypothesis;

    WhisperWindowDecode sampleWindow(std::span<const int> initial, double temperature, int sequences);
    WhisperWindowDecode beamWindow(std::span<const int> initial);
    std::span<const float> start(std::span<const int> initial, int sequences, float& noSpeechProbability);
    WhisperWindowDecode finished(const Hypothesis& hypothesis, float noSpeechProbability, double temperature) const;
    int maxSteps(std::span<const int> initial) const;
    double textLogNormalizer(std::span<const float> logits) const;

    WhisperTextDecoder& m_decoder;
    const WhisperTokenizer& m_tokenizer;
    const WhisperLogitRules& m_rules;
    std::vector<int> m_startSequence;
    WhisperDecodingOptions m_options;
    std::vector<float> m_filtered;
    std::vector<float> m_logProbs;
    std::vector<float> m_lastRows;
};
