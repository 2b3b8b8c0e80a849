#pragma once

#include <QString>

#include <span>
#include <utility>
#include <vector>

class WhisperTokenizer;
struct WhisperAlignmentScores;

struct WhisperWord
{
    // With its leading space when the word had one.
    QString text;
    std::vector<int> tokens;
    // Seconds from the first sample of the recording.
    double start = 0.0;
    double end = 0.0;
    // The mean of its tokens' probabilities.
    float probability = 0.0f;
};

// Word times from the cross-attention of the alignment heads: each head's attention over the audio
// (softmax, normalized per head across tokens, median-filtered along time), averaged, then the
// cheapest monotonic path from the first token to the last (dynamic time warping).
namespace WhisperWordAlignment {

// Width-`width` running median along each row of a [rows, columns] matrix, the rows padded by
// reflection; rows no longer than width / 2 are left as they are.
void medianFilter(std::vector<float>& matrix, int rows, int columns, int width = 7);

// The cheapest path through `cost` [rows, columns] from (0, 0) to (rows−1, columns−1) moving
// diagonally, down (the next row) or right (the next column); on a tie the diagonal wins if it is
// strictly cheaper than both, then down if strictly cheaper than right, else right. Pairs of
// (row, column) in order.
std::vector<std::pair<int, int>> dynamicTimeWarping(std::span<const float> cost, int rows, int columns);

// The words of `textTokens` with their times. `scores` come from the forced pass over the start
// sequence (`startLength` tokens), <|notimestamps|>, the text tokens and <|endoftext|>;
// `audioFrames` mel frames of the window carry audio; `timeOffset` is where the window begins.
std::vector<WhisperWord> words(const WhisperAlignmentScores& scores, int startLength, std::span<const int> textTokens,
    std::span<const float> probabilities, int audioFrames, double timeOffset, const WhisperTokenizer& tokenizer);

} // namespace WhisperWordAlignment
