#pragma once

#include "Platform/Speech/Ctc/CtcAcousticModel.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

// A term to look for: its text and the CTC tokens it is spoken as.
struct CtcKeyword
{
    QString text;
    std::vector<int> tokenIds;
};

// Where a term's tokens fit the frames best.
struct CtcDetection
{
    QString term;
    // Frames [firstFrame, endFrame) and the same in seconds.
    int firstFrame = 0;
    int endFrame = 0;
    double start = 0.0;
    double end = 0.0;
    // The best path's log-probability over those frames.
    float score = 0.0f;

    bool operator==(const CtcDetection&) const = default;
};

struct CtcSpotting
{
    std::vector<CtcDetection> detections;
    CtcLogProbs logProbs;
};

// Keyword spotting over a CTC network's output: a term is heard where the best path that spells
// its tokens, from its first token's frame to its last's, scores at least the minimum.
class CtcKeywordSpotter
{
public:
    // Throws SpeechEngineError when `blankId` is not the model's blank.
    CtcKeywordSpotter(std::shared_ptr<CtcAcousticModel> model, int blankId);

    int blankId() const { return m_blankId; }

    // The network's log-probabilities of the samples and the keywords detected in them. Throws
    // SpeechEngineError.
    CtcSpotting spotWithLogProbs(
        std::span<const float> samples, const std::vector<CtcKeyword>& keywords, float minimumScore) const;

    // Every keyword's detections that score at least `minimumScore`, the best of overlapping
    // ones only, in the order of their frames. A keyword with no token, or with a token the
    // network does not know, is never detected.
    static std::vector<CtcDetection> detect(
        const CtcLogProbs& logProbs, const std::vector<CtcKeyword>& keywords, float minimumScore);
    // The best path's log-probability that spells `tokenIds` over exactly the frames
    // [firstFrame, endFrame) (clamped to the recording), blanks allowed before, between and after
    // the tokens; absent when the tokens do not fit in those frames or are not the network's.
    static std::optional<float> windowScore(
        const CtcLogProbs& logProbs, int firstFrame, int endFrame, std::span<const int> tokenIds);

private:
    std::shared_ptr<CtcAcousticModel> m_model;
    int m_blankId;
};
