#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Speech/Whisper/WhisperDecodingOptions.h"
#include "Platform/Speech/Whisper/WhisperLogitRules.h"
#include "Platform/Speech/Whisper/WhisperTranscript.h"
#include "Platform/Speech/Whisper/WhisperWindowDecode.h"

#include <QString>

#include <functional>
#include <span>
#include <utility>
#include <vector>

class WhisperTextDecoder;
class WhisperTokenizer;

// Mel frames (100 a second) in one 30 s window, the most the encoder takes at once.
inline constexpr int kWhisperWindowFrames = 3000;

// Greedy, beam and sampled decoding over a text decoder, the temperature fallback, the silence
// test, the previous-text prompt, and the walk through a long recording window by window.
// The current task's cancellation is looked at between decoder steps (throws CancelledError), and
// so is the decode's time limit.
class WhisperDecoding
{
public:
    // The most text tokens before a window that the decoder reads: half its 448 positions, less
    // <|startofprev|>.
    static constexpr int maxPromptTokens = 223;

    // `startSequence` is <|startoftranscript|> with the language and task tokens.
    WhisperDecoding(WhisperTextDecoder& decoder, const WhisperTokenizer& tokenizer, const WhisperLogitRules& rules,
        std::vector<int> startSequence, WhisperDecodingOptions options, const Clock& clock = Clock::system());

    // One decode of the encoded window at one temperature (beam search at 0 with a beam above 1).
    // `initial` ends with the start sequence.
    WhisperWindowDecode decodeWindow(std::span<const int> initial, double temperature);
    // Temperatures in turn until the result is neither repetitive nor improbable, or is silence. When
    // none passes: the likeliest decode that is not repetitive (or of all), at the last temperature.
    WhisperWindowDecode decodeWithFallback(std::span<const int> initial);
    // Whether the window holds no speech: the model fairly sure of it and the text improbable.
    bool isSilence(const WhisperWindowDecode& decode) const;

    // Decodes `frames` mel frames (100 per second) window by window: `encodeWindow(seek, count,
    // positions)` must encode the `count` (≤ 3000) frames from frame `seek` over `positions` (≤ 1500)
    // encoder positions. `alignmentHeads` give the word timings; `previousText` is the first
    // window's prompt. Past the time limit the windows decoded so far are the transcript.
    WhisperTranscript transcribe(int frames,
        const std::function<void(int seek, int count, int positions)>& encodeWindow,
        std::span<const std::pair<int, int>> alignmentHeads, std::span<const int> previousText = {});
    // The encoder positions a window of `count` frames is encoded over first.
    int encoderPositions(int count) const;

    // The tokens a window starts from: the previous text (its last maxPromptTokens) behind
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
    // The windows from `seek` on, each one's text added to `transcript` and `previous` as it is done.
    void walkWindows(int frames, const std::function<void(int seek, int count, int positions)>& encodeWindow,
        std::span<const std::pair<int, int>> alignmentHeads, std::vector<int>& previous, int& seek,
        WhisperTranscript& transcript);
    int maxSteps(std::span<const int> initial) const;
    bool needsFullWindow(const WhisperWindowDecode& decode, std::span<const int> initial) const;
    double textLogNormalizer(std::span<const float> logits) const;
    // Between steps: throws CancelledError, or a private signal once past the time limit.
    void checkpoint() const;

    WhisperTextDecoder& m_decoder;
    const WhisperTokenizer& m_tokenizer;
    const WhisperLogitRules& m_rules;
    std::vector<int> m_startSequence;
    WhisperDecodingOptions m_options;
    const Clock& m_clock;
    // Clock uptime; none outside transcribe.
    double m_deadline;
    // [maxSequences, vocabulary]: each sequence's logits after the rules.
    std::vector<float> m_filtered;
    std::vector<float> m_weights;
};
