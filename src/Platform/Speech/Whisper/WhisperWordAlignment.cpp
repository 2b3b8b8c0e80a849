/*
 * Times each transcribed word by tracing how the decoder's attention moves over the audio. `words`
 * normalizes the raw scores, smooths them with medianFilter, sums them into a token-by-frame cost
 * and lets dynamicTimeWarping find the path; the frame where the path first reaches a token is its
 * time. splitOnSpaces groups the tokens into words, and a running token index ties each group to
 * its times and probabilities, so no token may be lost or reordered. capDurations comes before
 * mergePunctuation because it looks for sentence marks that still stand alone.
 */
#include "Platform/Speech/Whisper/WhisperWordAlignment.h"

#include "Platform/Speech/Whisper/WhisperTextDecoder.h"
#include "Platform/Speech/Whisper/WhisperTokenizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Encoder positions per second of audio.
constexpr double kAlignmentPositionsPerSecond = 50.0;
// Upper bound for the median in capDurations. The limit is twice the median, so no limit exceeds
// 1.4 s, even in slow speech.
constexpr double kAlignmentMaxMedianWordSeconds = 0.7;
// Searched as a whole string, so a run of several marks counts only if it appears here in this
// order: "()" does, "--" does not.
const QString kAlignmentPunctuation = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
const QString kAlignmentSentenceEnds = QStringLiteral(".。!！?？");
const QString kAlignmentPrepended = QStringLiteral("\"'“¿([{-");
const QString kAlignmentAppended = QStringLiteral("\"'.。,，!！?？:：”)]}、");

// Token runs that each decode to whole characters, a multi-byte character split over tokens kept
// together.
std::vector<std::vector<int>> characterRuns(std::span<const int> tokens, const WhisperTokenizer& tokenizer)
{
    // The tokens gathered so far are decoded and encoded again; an unfinished character changes
    // the byte count, so the run goes on growing until both sizes agree.
    std::vector<std::vector<int>> runs;
    std::vector<int> current;
    for (size_t i = 0; i < tokens.size(); ++i) {
        current.push_back(tokens[i]);
        const std::string bytes = tokenizer.bytes(current);
        const bool complete = WhisperTokenizer::decodeUtf8(bytes, true).toUtf8().size() == qsizetype(bytes.size());
        // The last token closes its run even when the bytes are incomplete. The runs together thus
        // hold every input token once and in order.
        if (complete || i + 1 == tokens.size()) {
            runs.push_back(std::move(current));
            // A moved-from vector has no specified content, so it is emptied before the next run.
            current.clear();
        }
    }
    return runs;
}

struct AlignedWordTokens
{
    QString text;
    std::vector<int> tokens;
};

// A new word starts at a leading space or a run of punctuation alone.
std::vector<AlignedWordTokens> splitOnSpaces(std::span<const int> tokens, const WhisperTokenizer& tokenizer)
{
    // " Hello" "," " wor" "ld" becomes " Hello", "," and " world": the comma starts an entry of
    // its own, and "ld" joins the one before.
    std::vector<AlignedWordTokens> words;
    for (std::vector<int>& run : characterRuns(tokens, tokenizer)) {
        const QString text = tokenizer.text(run);
        const bool withSpace = text.startsWith(QLatin1Char(' '));
        const bool punctuation = kAlignmentPunctuation.contains(text.trimmed());
        // The first run opens a word whatever its text is, which keeps words.back() below from
        // being reached on an empty list.
        if (withSpace || punctuation || words.empty()) {
            words.push_back(AlignedWordTokens {text, std::move(run)});
        } else {
            words.back().text += text;
            words.back().tokens.insert(words.back().tokens.end(), run.begin(), run.end());
        }
    }
    return words;
}

// Exactly one UTF-16 unit must match, so "...", a mark with a space before it and an emptied text
// all give false.
bool isOneOf(const QString& text, const QString& marks)
{
    return text.size() == 1 && marks.contains(text.front());
}

// Opening marks join the word after them, closing ones the word before.
void mergePunctuation(std::vector<WhisperWord>& words)
{
    if (words.size() < 2)
        return;
    // Runs from the right, with j on the nearest word still holding text. Two opening marks in a
    // row therefore both end up in front of the same word, in their spoken order. That word keeps
    // its own start and end.
    for (int i = int(words.size()) - 2, j = int(words.size()) - 1; i >= 0; --i) {
        WhisperWord& previous = words[size_t(i)];
        WhisperWord& following = words[size_t(j)];
        if (previous.text.startsWith(QLatin1Char(' ')) && isOneOf(previous.text.trimmed(), kAlignmentPrepended)) {
            following.text = previous.text + following.text;
            following.tokens.insert(following.tokens.begin(), previous.tokens.begin(), previous.tokens.end());
            previous.text.clear();
            previous.tokens.clear();
        } else {
            j = i;
        }
    }
    // Runs from the left, with i staying on the word that takes the marks, so " What" "?" "!" ends
    // as " What?!".
    for (size_t i = 0, j = 1; j < words.size(); ++j) {
        WhisperWord& previous = words[i];
        WhisperWord& following = words[j];
        if (!previous.text.endsWith(QLatin1Char(' ')) && isOneOf(following.text, kAlignmentAppended)) {
            previous.text += following.text;
            previous.tokens.insert(previous.tokens.end(), following.tokens.begin(), following.tokens.end());
            following.text.clear();
            following.tokens.clear();
        } else {
            i = j;
        }
    }
    // Emptied entries are dropped only now, because both loops above work with indices into the
    // list.
    std::erase_if(words, [](const WhisperWord& word) { return word.text.isEmpty(); });
}

// A word much longer than the median is cut at a sentence end, where the model lingers.
void capDurations(std::vector<WhisperWord>& words)
{
    // Words that start and end on the same frame have no duration and would drag the median down,
    // so they are left out.
    std::vector<double> durations;
    for (const WhisperWord& word : words) {
        if (word.end - word.start > 0.0)
            durations.push_back(word.end - word.start);
    }
    if (durations.empty())
        return;
    std::sort(durations.begin(), durations.end());
    const size_t middle = durations.size() / 2;
    const double median = durations.size() % 2 ? durations[middle] : (durations[middle - 1] + durations[middle]) / 2.0;
    // Durations of 0.2, 0.3 and 0.4 s have the median 0.3, so a word may last 0.6 s before it is
    // considered for a cut.
    const double longest = std::min(kAlignmentMaxMedianWordSeconds, median) * 2.0;
    // Starts at the second word because each step looks at the word before it.
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i].end - words[i].start <= longest)
            continue;
        // A mark keeps its start and loses its tail; a word after a mark keeps its end and starts
        // later. Other long words stay as they are.
        if (isOneOf(words[i].text, kAlignmentSentenceEnds))
            words[i].end = words[i].start + longest;
        else if (isOneOf(words[i - 1].text, kAlignmentSentenceEnds))
            words[i].start = words[i].end - longest;
    }
}

} // namespace

namespace WhisperWordAlignment {

// Each row is copied with its margins before it is overwritten, so windows further right still
// read unfiltered values. With width 3, the row 1 9 2 3 is padded to 9 1 9 2 3 2 and becomes 9 2 3
// 2.
void medianFilter(std::vector<float>& matrix, int rows, int columns, int width)
{
    const int half = width / 2;
    if (columns <= half)
        return;
    std::vector<float> padded(size_t(columns + 2 * half));
    std::vector<float> window(static_cast<size_t>(width));
    for (int r = 0; r < rows; ++r) {
        float* row = matrix.data() + size_t(r) * size_t(columns);
        for (int c = 0; c < columns + 2 * half; ++c) {
            // Reflection without repeating the edge: … c b | a b c … x y z | y x ….
            int source = c - half;
            // With 10 columns, source −2 reads column 2 and source 11 reads column 7.
            if (source < 0)
                source = -source;
            if (source >= columns)
                source = 2 * (columns - 1) - source;
            padded[size_t(c)] = row[std::clamp(source, 0, columns - 1)];
        }
        for (int c = 0; c < columns; ++c) {
            std::copy(padded.begin() + c, padded.begin() + c + width, window.begin());
            // A full sort isn't needed: nth_element puts the middle value in its place, the fourth
            // smallest for width 7.
            std::nth_element(window.begin(), window.begin() + half, window.end());
            row[c] = window[size_t(half)];
        }
    }
}

// The tables have an extra row and column of infinity around a zero origin, which forces the path
// to begin at cost (0, 0). For the rows 0 5 5 and 5 0 0 the path is (0, 0), (1, 1), (1, 2) with a
// total of 0.
std::vector<std::pair<int, int>> dynamicTimeWarping(std::span<const float> cost, int rows, int columns)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const size_t stride = size_t(columns) + 1;
    std::vector<double> total((size_t(rows) + 1) * stride, infinity);
    // 0 diagonal, 1 down, 2 right.
    std::vector<signed char> trace((size_t(rows) + 1) * stride, -1);
    total[0] = 0.0;
    // Each cell needs its left, upper and diagonal neighbours, all of which are filled by the time
    // this order reaches it.
    for (int j = 1; j <= columns; ++j) {
        for (int i = 1; i <= rows; ++i) {
            const double diagonal = total[size_t(i - 1) * stride + size_t(j - 1)];
            const double down = total[size_t(i - 1) * stride + size_t(j)];
            const double right = total[size_t(i) * stride + size_t(j - 1)];
            double best = right;
            signed char step = 2;
            if (diagonal < down && diagonal < right) {
                best = diagonal;
                step = 0;
            } else if (down < diagonal && down < right) {
                best = down;
                step = 1;
            }
            total[size_t(i) * stride + size_t(j)]
                = double(cost[size_t(i - 1) * size_t(columns) + size_t(j - 1)]) + best;
            trace[size_t(i) * stride + size_t(j)] = step;
        }
    }
    std::vector<std::pair<int, int>> path;
    int i = rows;
    int j = columns;
    // Walks back from the last cell along the stored steps. Table indices are one ahead of cost
    // indices, hence the −1, and the pairs come out last first until they are reversed.
    while (i > 0 || j > 0) {
        path.emplace_back(i - 1, j - 1);
        // The first row can only have come from the right, the first column from above.
        const signed char step = i == 0 ? 2 : j == 0 ? 1 : trace[size_t(i) * stride + size_t(j)];
        if (step == 0) {
            --i;
            --j;
        } else if (step == 1) {
            --i;
        } else {
            --j;
        }
    }
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<WhisperWord> words(const WhisperAlignmentScores& scores, int startLength, std::span<const int> textTokens,
    std::span<const float> probabilities, int audioFrames, double timeOffset, const WhisperTokenizer& tokenizer)
{
    const int heads = scores.heads;
    const int rows = scores.tokens;
    // One row more than there are text tokens, so that the last token has an end as well. With 3
    // start tokens and 5 text tokens, textRows is 6 and the scores must have 10 rows.
    const int textRows = int(textTokens.size()) + 1;
    if (textTokens.empty() || heads <= 0 || rows != startLength + textRows + 1 || scores.positions <= 0)
        return {};
    // Two mel frames make one encoder position: 1000 frames give 500 positions, or 10 s. Positions
    // past the audio stay out of the softmax, and at least one is kept.
    const int frames = std::clamp(audioFrames / 2, 1, scores.positions);

    // [heads, rows, frames]: attention over the audio, then normalized per head and frame.
    std::vector<float> weights(size_t(heads) * size_t(rows) * size_t(frames));
    for (int h = 0; h < heads; ++h) {
        for (int r = 0; r < rows; ++r) {
            const float* source
                = scores.scores.data() + (size_t(h) * size_t(rows) + size_t(r)) * size_t(scores.positions);
            float* target = weights.data() + (size_t(h) * size_t(rows) + size_t(r)) * size_t(frames);
            // Subtracting the peak makes the largest exponent 0, so exp cannot overflow and the
            // sum is at least 1.
            const float peak = *std::max_element(source, source + frames);
            double sum = 0.0;
            for (int f = 0; f < frames; ++f) {
                target[f] = std::exp(source[f] - peak);
                sum += double(target[f]);
            }
            for (int f = 0; f < frames; ++f)
                target[f] = float(double(target[f]) / sum);
        }
        for (int f = 0; f < frames; ++f) {
            double mean = 0.0;
            for (int r = 0; r < rows; ++r)
                mean += double(weights[(size_t(h) * size_t(rows) + size_t(r)) * size_t(frames) + size_t(f)]);
            mean /= double(rows);
            double variance = 0.0;
            for (int r = 0; r < rows; ++r) {
                const double d
                    = double(weights[(size_t(h) * size_t(rows) + size_t(r)) * size_t(frames) + size_t(f)]) - mean;
                variance += d * d;
            }
            const double deviation = std::sqrt(variance / double(rows));
            for (int r = 0; r < rows; ++r) {
                float& value = weights[(size_t(h) * size_t(rows) + size_t(r)) * size_t(frames) + size_t(f)];
                // A frame that all tokens attend to equally has no deviation; zero lets it favour
                // none of them and avoids a division by zero.
                value = deviation > 0.0 ? float((double(value) - mean) / deviation) : 0.0f;
            }
        }
    }
    // Heads and tokens lie one after another with `frames` values each, so all of them pass as the
    // rows of one matrix.
    medianFilter(weights, heads * rows, frames);

    // The text rows (from <|notimestamps|>, which predicts the first text token, to the last text
    // token, which predicts the end), averaged over the heads, as a cost to minimize.
    std::vector<float> cost(size_t(textRows) * size_t(frames), 0.0f);
    for (int h = 0; h < heads; ++h) {
        for (int r = 0; r < textRows; ++r) {
            const float* source
                = weights.data() + (size_t(h) * size_t(rows) + size_t(startLength + r)) * size_t(frames);
            // Subtracted, so that strong attention makes a cell cheap.
            for (int f = 0; f < frames; ++f)
                cost[size_t(r) * size_t(frames) + size_t(f)] -= source[f] / float(heads);
        }
    }
    const std::vector<std::pair<int, int>> path = dynamicTimeWarping(cost, textRows, frames);
    // Where each text row is first reached.
    std::vector<double> jumpTimes;
    int lastRow = -1;
    // The path never goes back or skips a row, so a change of row marks its first frame, and each
    // row adds one time.
    for (const auto& [row, frame] : path) {
        if (row != lastRow)
            jumpTimes.push_back(double(frame) / kAlignmentPositionsPerSecond);
        lastRow = row;
    }
    if (int(jumpTimes.size()) != textRows)
        return {};

    std::vector<WhisperWord> words;
    size_t boundary = 0;
    for (AlignedWordTokens& split : splitOnSpaces(textTokens, tokenizer)) {
        WhisperWord word;
        word.text = std::move(split.text);
        // Row k predicts text token k, so a word starts at its first token's jump and ends at that
        // of the token after it. With jumps 0.0, 0.4, 0.5 and 0.9, words of two and one tokens get
        // 0.0–0.5 and 0.5–0.9.
        word.start = timeOffset + jumpTimes[boundary];
        double sum = 0.0;
        // `probabilities` must hold one entry for each text token, in the same order.
        for (size_t k = 0; k < split.tokens.size(); ++k)
            sum += double(probabilities[boundary + k]);
        word.probability = float(sum / double(split.tokens.size()));
        boundary += split.tokens.size();
        word.end = timeOffset + jumpTimes[boundary];
        word.tokens = std::move(split.tokens);
        words.push_back(std::move(word));
    }
    capDurations(words);
    mergePunctuation(words);
    return words;
}

} // namespace WhisperWordAlignment
