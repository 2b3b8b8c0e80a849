/*
 * Finds keywords in a recording by aligning their tokens with the network's frame-by-frame
 * log-probabilities, scoring the single best path rather than a sum over paths. spotWithLogProbs()
 * runs the network and passes its output to detect(), which searches the whole recording for each
 * keyword and removes overlaps. windowScore() instead rates a token sequence against a given
 * stretch of frames that it has to fill. Scores are sums of log-probabilities, so longer paths
 * tend to score lower.
 */
#include "Platform/Speech/Ctc/CtcKeywordSpotter.h"

#include "Platform/Speech/SpeechEngine.h"

#include <algorithm>
#include <limits>

namespace {

constexpr float kImpossible = -std::numeric_limits<float>::infinity();

// Both searches depend on this check: an empty list would give detection -1 states, and the
// blank's own id or a higher one is not a token. detect() skips such a keyword, windowScore()
// returns nothing.
bool knownTokens(std::span<const int> tokenIds, int blankId)
{
    return !tokenIds.empty()
        && std::all_of(tokenIds.begin(), tokenIds.end(), [blankId](int id) { return id >= 0 && id < blankId; });
}

// One keyword's detections at every end frame, each with the frame its best path starts at.
// The states are its tokens with a blank between each two: even states are tokens.
std::vector<CtcDetection> detectionsAtEveryFrame(
    const CtcLogProbs& logProbs, const CtcKeyword& keyword, float minimumScore)
{
    const std::vector<int>& ids = keyword.tokenIds;
    const int blank = logProbs.blankId();
    // Tokens 5 and 9 make three states: 5, blank, 9.
    const int states = int(ids.size()) * 2 - 1;
    const auto token = [&](int state) { return state % 2 == 0 ? ids[size_t(state / 2)] : blank; };
    std::vector<float> score(static_cast<size_t>(states), kImpossible);
    std::vector<int> from(static_cast<size_t>(states), 0);
    std::vector<float> nextScore(score.size());
    std::vector<int> nextFrom(score.size());
    std::vector<CtcDetection> found;
    for (int frame = 0; frame < logProbs.frameCount; ++frame) {
        for (int state = 0; state < states; ++state) {
            float best = score[size_t(state)];
            int start = from[size_t(state)];
            const auto consider = [&](int previous) {
                if (score[size_t(previous)] > best) {
                    best = score[size_t(previous)];
                    start = from[size_t(previous)];
                }
            };
            if (state >= 1)
                consider(state - 1);
            // A repeated token needs a blank between, or it would read as one.
            if (state >= 2 && state % 2 == 0 && ids[size_t(state / 2)] != ids[size_t(state / 2 - 1)])
                consider(state - 2);
            // The keyword may start at any frame.
            if (state == 0 && best < 0.0f) {
                // Log-probabilities are at most 0, so a fresh start beats staying in the first
                // token: with -0.5 after frame 0, frame 1 starts again from 0 and the path begins
                // at frame 1.
                best = 0.0f;
                start = frame;
            }
            nextScore[size_t(state)] = best == kImpossible ? kImpossible : best + logProbs.at(frame, token(state));
            nextFrom[size_t(state)] = start;
        }
        // New scores are kept apart until the frame is done; written in place, they would let a
        // path advance several states within one frame.
        score.swap(nextScore);
        from.swap(nextFrom);
        const float last = score[size_t(states - 1)];
        if (last >= minimumScore) {
            const int first = from[size_t(states - 1)];
            // The end is exclusive: frames 3 to 7 are stored as 3 and 8, and with a frame duration
            // of 0.08 as 0.24 and 0.64.
            found.push_back(CtcDetection {keyword.text, first, frame + 1, first * logProbs.frameDuration,
                (frame + 1) * logProbs.frameDuration, last});
        }
    }
    return found;
}

} // namespace

CtcKeywordSpotter::CtcKeywordSpotter(std::shared_ptr<CtcAcousticModel> model, int blankId)
    : m_model(std::move(model))
    , m_blankId(blankId)
{
    // Token ids run from 0 to blankId - 1, so the count must equal the blank's id.
    if (m_model->tokenCount() != blankId)
        throw SpeechEngineError(
            QStringLiteral("the CTC blank is token %1, not %2").arg(m_model->tokenCount()).arg(blankId));
}

CtcSpotting CtcKeywordSpotter::spotWithLogProbs(
    std::span<const float> samples, const std::vector<CtcKeyword>& keywords, float minimumScore) const
{
    CtcSpotting spotting;
    spotting.logProbs = m_model->logProbs(samples);
    if (spotting.logProbs.columnCount != m_blankId + 1)
        throw SpeechEngineError(QStringLiteral("the CTC network gave %1 columns for %2 tokens and the blank")
                                    .arg(spotting.logProbs.columnCount)
                                    .arg(m_blankId));
    spotting.detections = detect(spotting.logProbs, keywords, minimumScore);
    return spotting;
}

std::vector<CtcDetection> CtcKeywordSpotter::detect(
    const CtcLogProbs& logProbs, const std::vector<CtcKeyword>& keywords, float minimumScore)
{
    std::vector<CtcDetection> detections;
    for (const CtcKeyword& keyword : keywords) {
        if (!knownTokens(keyword.tokenIds, logProbs.blankId()))
            continue;
        std::vector<CtcDetection> found = detectionsAtEveryFrame(logProbs, keyword, minimumScore);
        // Best first, so that of several overlapping detections the strongest is kept; equal
        // scores keep the earlier end first.
        std::stable_sort(
            found.begin(), found.end(), [](const CtcDetection& a, const CtcDetection& b) { return a.score > b.score; });
        std::vector<CtcDetection> kept;
        for (const CtcDetection& detection : found) {
            if (std::none_of(kept.begin(), kept.end(), [&](const CtcDetection& other) {
                    // Touching ranges do not overlap: 3 to 8 and 8 to 12 both stay.
                    return detection.firstFrame < other.endFrame && other.firstFrame < detection.endFrame;
                }))
                kept.push_back(detection);
        }
        // Overlaps are removed within one keyword only; different keywords may cover the same
        // frames.
        detections.insert(detections.end(), kept.begin(), kept.end());
    }
    std::stable_sort(detections.begin(), detections.end(),
        [](const CtcDetection& a, const CtcDetection& b) { return a.firstFrame < b.firstFrame; });
    return detections;
}

std::optional<float> CtcKeywordSpotter::windowScore(
    const CtcLogProbs& logProbs, int firstFrame, int endFrame, std::span<const int> tokenIds)
{
    const int blank = logProbs.blankId();
    if (!knownTokens(tokenIds, blank))
        return std::nullopt;
    // The start is clamped first and then bounds the end: with 100 frames, 90 to 120 becomes 90 to
    // 100, and a reversed window becomes empty.
    firstFrame = std::clamp(firstFrame, 0, logProbs.frameCount);
    endFrame = std::clamp(endFrame, firstFrame, logProbs.frameCount);
    if (endFrame == firstFrame)
        return std::nullopt;
    // A blank before each token and after the last: odd states are tokens.
    const int states = int(tokenIds.size()) * 2 + 1;
    const auto token = [&](int state) { return state % 2 == 1 ? tokenIds[size_t(state / 2)] : blank; };
    std::vector<float> score(static_cast<size_t>(states), kImpossible);
    std::vector<float> next(score.size());
    // A path enters at the leading blank or the first token; the other states start impossible, so
    // the first token cannot be skipped.
    score[0] = logProbs.at(firstFrame, blank);
    score[1] = logProbs.at(firstFrame, token(1));
    for (int frame = firstFrame + 1; frame < endFrame; ++frame) {
        for (int state = 0; state < states; ++state) {
            float best = score[size_t(state)];
            if (state >= 1)
                best = std::max(best, score[size_t(state - 1)]);
            if (state >= 2 && state % 2 == 1 && token(state) != token(state - 2))
                best = std::max(best, score[size_t(state - 2)]);
            next[size_t(state)] = best == kImpossible ? kImpossible : best + logProbs.at(frame, token(state));
        }
        score.swap(next);
    }
    const float best = std::max(score[size_t(states - 1)], score[size_t(states - 2)]);
    // Happens when the window is too short, for one: the tokens 4, 4 need a blank between them, so
    // two frames hold no path.
    if (best == kImpossible)
        return std::nullopt;
    return best;
}
