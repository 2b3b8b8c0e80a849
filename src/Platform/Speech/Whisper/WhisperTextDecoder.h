#pragma once

#include <span>
#include <utility>
#include <vector>

struct WhisperAlignmentScores
{
    int heads = 0, tokens = 0, positions = 0;
    std::vector<float>
        scores; // [heads, tokens, positions]: pre-softmax cross-attention scores, scaled by 1/sqrt(d_head)
};

// The decoder side of one decode, over audio already encoded.
class WhisperTextDecoder
{
public:
    virtual ~WhisperTextDecoder() = default;
    virtual int vocabularySize() const = 0;
    virtual int maxSequences() const = 0;
    // Starts `sequences` (1 … maxSequences) empty sequences.
    virtual void reset(int sequences) = 0;
    // Appends `tokensPerSequence` tokens to every sequence (`tokens` is [sequences, tokensPerSequence],
    // row-major) and returns the logits at the appended positions listed in `logitRows` (indices
    // 0 … tokensPerSequence−1, increasing) as [sequences, logitRows.size(), vocabularySize]. The span stays
    // valid until the next append or align. Positions beyond 448 throw SpeechEngineError.
    virtual std::span<const float> append(
        std::span<const int> tokens, int tokensPerSequence, std::span<const int> logitRows)
        = 0;
    // Sequence i continues what sequence parents[i] held; parents.size() (1 … maxSequences) is the
    // number of sequences from then on, so that a prompt appended once can be continued by many.
    virtual void reorder(std::span<const int> parents) = 0;
    // A forced pass over one fresh sequence of `tokens` (it resets the sequences): the scores of the listed
    // (layer, head) pairs over the encoded positions.
    virtual WhisperAlignmentScores align(std::span<const int> tokens, std::span<const std::pair<int, int>> heads) = 0;
};
