#pragma once

#include "Platform/Speech/Whisper/WhisperModel.h"
#include "Platform/Speech/Whisper/WhisperTextDecoder.h"

#include <memory>
#include <vector>

// One decode's compute state: every decoder layer's cross-attention keys and values (computed once
// per encode), and the self-attention key/value cache of up to `maxSequences` sequences, one slot
// each, which a beam's reorder hands on rather than copies.
// Buffers are sized at construction; nothing is allocated inside the decode loop. Not thread-safe: one
// session per decoding thread. Matrix products run on the engine's one compute pool (≤ 2 threads).
class WhisperSession final : public WhisperTextDecoder
{
public:
    WhisperSession(std::shared_ptr<const WhisperModel> model, int maxSequences);
    ~WhisperSession() override;

    // `mel` is [melBins, 3000] from whisperLogMel; encodes `positions` (≤ 1500; 1500 = the full window,
    // fewer = the reduced context) positions and computes the cross-attention keys/values.
    void encode(std::span<const float> mel, int positions = 1500);
    int encodedPositions() const;
    // The encoder's output of the last encode, [encodedPositions, width], until the next encode or
    // release.
    std::span<const float> encoderOutput() const;
    // Hands the pages of the encoder's rows and of every cache back to the system until the next
    // encode touches them again; the encoded audio is gone with them.
    void releaseMemory();

    int vocabularySize() const override;
    int maxSequences() const override;
    void reset(int sequences) override;
    std::span<const float> append(
        std::span<const int> tokens, int tokensPerSequence, std::span<const int> logitRows) override;
    void reorder(std::span<const int> parents) override;
    WhisperAlignmentScores align(std::span<const int> tokens, std::span<const std::pair<int, int>> heads) override;

private:
    struct Buffers;

    void runEncoder(std::span<const float> mel, int positions);
    void checkAppend(std::span<const int> tokens, int tokensPerSequence) const;
    void runDecoder(std::span<const int> tokens, int count, std::span<const int> logitRows,
        std::span<const std::pair<int, int>> heads, float* captured);

    std::shared_ptr<const WhisperModel> m_model;
    int m_maxSequences = 1;
    std::unique_ptr<Buffers> m_buffers;
    int m_positions = 0;
    int m_sequences = 0;
    int m_length = 0;
    // The cache slot of each sequence; positions below m_sharedLength are the same in every slot
    // that holds the shared prefix (the prompt that all sequences continue).
    std::vector<int> m_slots;
    std::vector<bool> m_holdsSharedPrefix;
    int m_sharedLength = 0;
};
