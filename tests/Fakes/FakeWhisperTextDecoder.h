/*
 * Keeps a token list per sequence and asks the script for logits over a prefix of it. A reset sets
 * how many sequences there are, append lengthens them equally, and reorder rebuilds the set from
 * chosen parents. An append before the first reset finds no sequences and returns an empty span.
 */
#pragma once

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperTextDecoder.h"

#include <functional>
#include <vector>

// A text decoder whose logits come from a script: the logits after a sequence's tokens are
// whatever `script` returns for them. It records resets, appends and forced alignments.
class FakeWhisperTextDecoder final : public WhisperTextDecoder
{
public:
    using Script = std::function<std::vector<float>(const std::vector<int>& tokens)>;

    FakeWhisperTextDecoder(int vocabularySize, int maxSequences, Script script)
        : m_vocabularySize(vocabularySize)
        , m_maxSequences(maxSequences)
        , m_script(std::move(script))
    {
    }

    int vocabularySize() const override { return m_vocabularySize; }
    int maxSequences() const override { return m_maxSequences; }

    void reset(int sequences) override
    {
        ++resets;
        m_sequences.assign(size_t(sequences), {});
    }

    // Tokens come flattened, sequence after sequence: with tokensPerSequence 3, sequence 1 takes
    // tokens 3 to 5. The logits are laid out by sequence, then by row, and the returned span
    // points into m_logits, so the next append overwrites it.
    std::span<const float> append(
        std::span<const int> tokens, int tokensPerSequence, std::span<const int> logitRows) override
    {
        ++appends;
        if (onAppend)
            onAppend();
        m_logits.clear();
        for (size_t s = 0; s < m_sequences.size(); ++s) {
            std::vector<int>& sequence = m_sequences[s];
            const size_t before = sequence.size();
            const auto appended = tokens.subspan(s * size_t(tokensPerSequence), size_t(tokensPerSequence));
            sequence.insert(sequence.end(), appended.begin(), appended.end());
            // Checked after the tokens are added: a length of 448 passes, 449 throws.
            if (sequence.size() > 448)
                throw SpeechEngineError(QStringLiteral("past the last text position"));
            for (const int row : logitRows) {
                // Rows count from the first token just appended. With 4 tokens before and row 2
                // the script sees the first 7, nothing later.
                const std::vector<int> context(sequence.begin(), sequence.begin() + long(before) + row + 1);
                const std::vector<float> logits = m_script(context);
                m_logits.insert(m_logits.end(), logits.begin(), logits.end());
            }
        }
        return m_logits;
    }

    void reorder(std::span<const int> parents) override
    {
        // Built aside because a parent may be named twice: parents 1, 1 give two copies of
        // sequence 1.
        std::vector<std::vector<int>> reordered;
        for (const int parent : parents)
            reordered.push_back(m_sequences[size_t(parent)]);
        m_sequences = std::move(reordered);
    }

    WhisperAlignmentScores align(std::span<const int> tokens, std::span<const std::pair<int, int>> heads) override
    {
        aligned.emplace_back(tokens.begin(), tokens.end());
        // A forced pass drops the sequences decoded so far and leaves a single empty one.
        m_sequences.assign(1, {});
        WhisperAlignmentScores scores
            = alignmentScores ? alignmentScores(int(tokens.size())) : WhisperAlignmentScores {};
        if (!alignmentScores) {
            scores.heads = int(heads.size());
            scores.tokens = int(tokens.size());
        }
        return scores;
    }

    // The sequences as they stand.
    const std::vector<std::vector<int>>& sequences() const { return m_sequences; }

    int resets = 0;
    int appends = 0;
    std::vector<std::vector<int>> aligned;
    // Called at the start of every append.
    std::function<void()> onAppend;
    // What align returns for a forced pass of that many tokens.
    std::function<WhisperAlignmentScores(int tokens)> alignmentScores;

private:
    int m_vocabularySize;
    int m_maxSequences;
    Script m_script;
    std::vector<std::vector<int>> m_sequences;
    std::vector<float> m_logits;
};
