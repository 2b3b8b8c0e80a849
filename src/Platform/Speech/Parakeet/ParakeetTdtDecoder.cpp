/*
 * Turns encoder frames into tokens by greedy transducer decoding with durations. All frames are
 * projected into the joint space at once; then, step by step, a frame's projection is combined
 * with the prediction network's, and the joint scores both a token and the number of frames to
 * move on. The prediction network advances only on a token: project() computes a following state,
 * and accept() makes it current once a token has been emitted.
 */
#include "Platform/Speech/Parakeet/ParakeetTdtDecoder.h"

#include "Platform/Speech/Parakeet/ParakeetEncoder.h"
#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// For a very negative x the exponential overflows to infinity and the result is 0, not NaN.
float sigmoid(float x)
{
    return 1.0f / (1.0f + std::exp(-x));
}

// The LSTM prediction network's state, and its output for the last token fed.
class ParakeetPrediction
{
public:
    explicit ParakeetPrediction(const ParakeetModel& model)
        : m_model(model)
        , m_width(model.config().predictionWidth)
        , m_layers(model.config().predictionLayers)
        , m_hidden(std::size_t(m_layers) * m_width, 0.0f)
        , m_cells(m_hidden)
        , m_nextHidden(m_hidden)
        , m_nextCells(m_hidden)
        , m_input(std::size_t(m_width), 0.0f)
        , m_gates(std::size_t(4 * m_width))
        , m_output(std::size_t(model.config().jointWidth))
    {
    }

    // The joint's projection of the network's output for `token` (none: the start, a zero input) fed
    // to the current state; the state that follows is kept aside until `accept` makes it current.
    const std::vector<float>& project(std::optional<int> token)
    {
        if (token)
            std::copy_n(m_model.embedding().data() + std::size_t(*token) * m_width, m_width, m_input.begin());
        else
            std::fill(m_input.begin(), m_input.end(), 0.0f);
        const float* x = m_input.data();
        // Reads only the current state and writes only the next one, so nothing is committed here.
        // Each layer's new hidden state is the input of the layer above.
        for (int layer = 0; layer < m_layers; ++layer) {
            const ParakeetLstmLayer& weights = m_model.lstmLayers()[std::size_t(layer)];
            const float* h = m_hidden.data() + std::size_t(layer) * m_width;
            const float* c = m_cells.data() + std::size_t(layer) * m_width;
            float* nextH = m_nextHidden.data() + std::size_t(layer) * m_width;
            float* nextC = m_nextCells.data() + std::size_t(layer) * m_width;
            // The first product overwrites the gates and brings in the merged bias; the second
            // adds the recurrent part, so their order matters.
            whisperLinear(x, 1, weights.input, m_gates.data(), m_scratch);
            whisperLinear(h, 1, weights.recurrent, m_gates.data(), m_scratch, WhisperLinearOutput::accumulate);
            for (int i = 0; i < m_width; ++i) {
                // The four gates lie one after another: with width 640 they start at 0, 640, 1280
                // and 1920.
                const float in = sigmoid(m_gates[std::size_t(i)]);
                const float forget = sigmoid(m_gates[std::size_t(m_width + i)]);
                const float candidate = std::tanh(m_gates[std::size_t(2 * m_width + i)]);
                const float out = sigmoid(m_gates[std::size_t(3 * m_width + i)]);
                nextC[i] = forget * c[i] + in * candidate;
                nextH[i] = out * std::tanh(nextC[i]);
            }
            x = nextH;
        }
        whisperLinear(x, 1, m_model.jointPrediction(), m_output.data(), m_scratch);
        // The same buffer is returned each time, so the next call overwrites what the caller
        // holds.
        return m_output;
    }

    // Call once after a project(); a second call in a row would swap the old state back.
    void accept()
    {
        std::swap(m_hidden, m_nextHidden);
        std::swap(m_cells, m_nextCells);
    }

private:
    const ParakeetModel& m_model;
    int m_width;
    int m_layers;
    std::vector<float> m_hidden, m_cells, m_nextHidden, m_nextCells; // [layers, width]
    std::vector<float> m_input, m_gates, m_output;
    WhisperGemmScratch m_scratch;
};

// The first index of the largest value, as torch's max gives it.
int argmax(const float* values, int count)
{
    return int(std::max_element(values, values + count) - values);
}

} // namespace

std::vector<ParakeetToken> parakeetGreedyTdt(const ParakeetModel& model, const ParakeetEncoding& encoding)
{
    const ParakeetConfig& c = model.config();
    const int joint = c.jointWidth;
    const int blank = c.vocabularySize;
    const int classes = c.vocabularySize + 1;
    const int durations = int(c.durations.size());
    std::vector<float> projected(std::size_t(encoding.frames) * joint);
    WhisperGemmScratch scratch;
    if (encoding.frames > 0)
        whisperLinear(encoding.values.data(), encoding.frames, model.jointEncoder(), projected.data(), scratch);

    ParakeetPrediction prediction(model);
    std::optional<int> lastToken;
    // The projection for the current state, recomputed only after a token: a blank leaves the state as it was.
    const std::vector<float>* predicted = &prediction.project(lastToken);
    std::vector<float> hiddenJoint(static_cast<std::size_t>(joint));
    std::vector<float> logits(std::size_t(classes + durations));
    std::vector<ParakeetToken> tokens;
    int frame = 0;
    while (frame < encoding.frames) {
        int symbols = 0;
        bool again = true;
        while (again && symbols < c.maxSymbolsPerStep) {
            const float* f = projected.data() + std::size_t(frame) * joint;
            // Adds the two projections and applies ReLU: −0.3 + 0.1 becomes 0.
            for (int i = 0; i < joint; ++i)
                hiddenJoint[std::size_t(i)] = std::max(f[i] + (*predicted)[std::size_t(i)], 0.0f);
            whisperLinear(hiddenJoint.data(), 1, model.jointOut(), logits.data(), scratch);
            // Token and duration are chosen separately, each from its own part of the logits.
            const int token = argmax(logits.data(), classes);
            const int skip = c.durations[std::size_t(argmax(logits.data() + classes, durations))];
            if (token != blank) {
                // The token's softmax probability, blank included. Its logit is the largest, so
                // every exponent is at most 0 and nothing overflows: logits 2, 0, 0 give 1 / 1.271
                // = 0.79.
                double sum = 0.0;
                for (int i = 0; i < classes; ++i)
                    sum += std::exp(double(logits[std::size_t(i)] - logits[std::size_t(token)]));
                tokens.push_back({token, frame, skip, float(1.0 / sum)});
                // Accept first: it commits the state that has read the previous token, and the new
                // token is then fed to that state.
                prediction.accept();
                lastToken = token;
                predicted = &prediction.project(lastToken);
            } else if (skip == 0) {
                // A blank of duration 0 leaves everything as it was: NeMo repeats it until the limit.
                symbols = c.maxSymbolsPerStep - 1;
            }
            ++symbols;
            // The jump may pass the last frame; a skip above 0 ends the inner loop, so the outer
            // test runs before the frame is read again.
            frame += skip;
            again = skip == 0;
        }
        // Without this step, a frame that reaches the limit on zero durations would be decoded
        // forever.
        if (symbols == c.maxSymbolsPerStep)
            ++frame;
    }
    return tokens;
}
