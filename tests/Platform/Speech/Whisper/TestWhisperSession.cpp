/*
 * Compares the inference session with a slow reference that computes the same network in plain
 * loops. One random model is written to disk for the engine and kept as arrays for the reference,
 * and both get the same spectrogram. The session works step by step on remembered state, while the
 * reference starts again from the whole token history, so a mistake in caching or reordering shows
 * as a difference in the logits. A session has to encode, then reset to a number of sequences,
 * before it can append; the last tests check that breaking this order or a limit is refused.
 */
#include "Platform/Foundation/Task.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperModel.h"
#include "Platform/Speech/Whisper/WhisperSession.h"
#include "WhisperModelWriter.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <map>
#include <random>
#include <stop_token>

// Lets the precision be a column of the test table.
Q_DECLARE_METATYPE(WhisperPrecision)

namespace {

// Two heads share a width of 16, so each has 8 columns. The 30 audio positions stand for 60
// spectrogram frames, as the second convolution halves the count.
constexpr int tinyWidth = 16, tinyHeads = 2, tinyMels = 4, tinyAudio = 30, tinyText = 12, tinyVocabulary = 40;
constexpr int tinyLayers = 2;

using Matrix = std::vector<std::vector<float>>;

// A small Whisper model of random weights, kept both as a model.bin and as plain arrays for the
// reference computation below.
struct TinyWhisper
{
    // Filled by write(), which therefore has to run before encode() or decode().
    std::map<std::string, std::vector<float>> weights;

    // at() throws on an unknown name, where a map's own operator[] would insert an empty vector.
    const std::vector<float>& operator[](const std::string& name) const { return weights.at(name); }

    void write(const QString& path)
    {
        // A fixed seed gives the same model on each run, so a failure can be repeated.
        std::mt19937 random(7);
        std::normal_distribution<float> normal(0.0f, 0.35f);
        WhisperModelWriter writer;
        // Draws the values once and stores them in both places, the map for the reference and the
        // file for the engine. Drawing separately for each would give two different models.
        auto add = [&](const std::string& name, std::vector<std::uint32_t> shape, float offset = 0.0f) {
            std::size_t count = 1;
            for (const auto dimension : shape)
                count *= dimension;
            std::vector<float> values(count);
            for (auto& value : values)
                value = offset + normal(random);
            weights[name] = values;
            writer.addFloats(name, shape, values);
        };
        const std::uint32_t w = tinyWidth;
        // Rows are outputs and columns are inputs, with one bias for each output.
        auto linear = [&](const std::string& name, std::uint32_t rows, std::uint32_t columns) {
            add(name + "/weight", {rows, columns});
            add(name + "/bias", {rows});
        };
        auto norm = [&](const std::string& name) {
            // Gamma scatters around 1 and beta around 0, so the norms neither wipe out the signal
            // nor leave it untouched.
            add(name + "/gamma", {w}, 1.0f);
            add(name + "/beta", {w});
        };
        add("encoder/conv1/weight", {w, tinyMels, 3});
        add("encoder/conv1/bias", {w});
        add("encoder/conv2/weight", {w, w, 3});
        add("encoder/conv2/bias", {w});
        add("encoder/position_encodings/encodings", {tinyAudio, w});
        for (int layer = 0; layer < tinyLayers; ++layer) {
            const std::string prefix = "encoder/layer_" + std::to_string(layer);
            norm(prefix + "/self_attention/layer_norm");
            // One matrix makes query, key and value together: 48 outputs for a width of 16, cut
            // apart again by columns().
            linear(prefix + "/self_attention/linear_0", 3 * w, w);
            linear(prefix + "/self_attention/linear_1", w, w);
            norm(prefix + "/ffn/layer_norm");
            linear(prefix + "/ffn/linear_0", 4 * w, w);
            linear(prefix + "/ffn/linear_1", w, 4 * w);
        }
        norm("encoder/layer_norm");
        add("decoder/embeddings/weight", {tinyVocabulary, w});
        add("decoder/position_encodings/encodings", {tinyText, w});
        for (int layer = 0; layer < tinyLayers; ++layer) {
            const std::string prefix = "decoder/layer_" + std::to_string(layer);
            norm(prefix + "/self_attention/layer_norm");
            linear(prefix + "/self_attention/linear_0", 3 * w, w);
            linear(prefix + "/self_attention/linear_1", w, w);
            norm(prefix + "/attention/layer_norm");
            linear(prefix + "/attention/linear_0", w, w);
            // Key and value come from the encoder's output in one product, the query from the
            // decoder in linear_0, hence twice the width here.
            linear(prefix + "/attention/linear_1", 2 * w, w);
            linear(prefix + "/attention/linear_2", w, w);
            norm(prefix + "/ffn/layer_norm");
            linear(prefix + "/ffn/linear_0", 4 * w, w);
            linear(prefix + "/ffn/linear_1", w, 4 * w);
        }
        norm("decoder/layer_norm");
        writer.addScalar("encoder/num_heads", tinyHeads);
        writer.addScalar("decoder/num_heads", tinyHeads);
        // The output projection is the embedding table itself, which is why the reference ends
        // with a product by decoder/embeddings.
        writer.alias("decoder/projection/weight", "decoder/embeddings/weight");
        QVERIFY(writer.write(path));
    }

    // ---- the reference: every formula written out in plain loops, nothing shared with the engine ----

    Matrix linear(const Matrix& x, const std::string& name, bool bias = true) const
    {
        const auto& weight = (*this)[name + "/weight"];
        // The output size follows from the weight: 768 values over 16 inputs make 48 outputs.
        // There has to be at least one row, because the input size is read from the first.
        const std::size_t in = x.front().size(), out = weight.size() / in;
        Matrix y(x.size(), std::vector<float>(out));
        for (std::size_t r = 0; r < x.size(); ++r)
            for (std::size_t o = 0; o < out; ++o) {
                // Sums in double, so that the reference's own rounding stays small beside the
                // tolerance.
                double sum = bias ? (*this)[name + "/bias"][o] : 0.0;
                for (std::size_t i = 0; i < in; ++i)
                    sum += double(weight[o * in + i]) * x[r][i];
                y[r][o] = float(sum);
            }
        return y;
    }

    // Normalises each row by its own mean and variance, the variance divided by the row's length
    // and not by one less. The 1e-5 under the root keeps a row of equal values from dividing by
    // zero; such a row comes out as beta.
    Matrix norm(const Matrix& x, const std::string& name) const
    {
        Matrix y = x;
        for (auto& row : y) {
            double mean = 0, variance = 0;
            for (const float v : row)
                mean += v;
            mean /= row.size();
            for (const float v : row)
                variance += (v - mean) * (v - mean);
            variance /= row.size();
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = float((row[i] - mean) / std::sqrt(variance + 1e-5) * (*this)[name + "/gamma"][i]
                    + (*this)[name + "/beta"][i]);
        }
        return y;
    }

    // The exact form with the error function, not the tanh approximation: 1 becomes 0.5 · (1 +
    // 0.6827) ≈ 0.841. Changes the rows in place.
    static void gelu(Matrix& x)
    {
        for (auto& row : x)
            for (auto& v : row)
                v = float(0.5 * v * (1.0 + std::erf(v / std::sqrt(2.0))));
    }

    // The residual connection: adds a block's result to the input it was computed from. Both must
    // have the same shape.
    static void add(Matrix& x, const Matrix& y)
    {
        for (std::size_t r = 0; r < x.size(); ++r)
            for (std::size_t i = 0; i < x[r].size(); ++i)
                x[r][i] += y[r][i];
    }

    // Query rows attend to key/value rows (a causal mask when `causal`); scores of each head go to `scores`.
    static Matrix attention(
        const Matrix& q, const Matrix& k, const Matrix& v, bool causal, std::vector<Matrix>* scores = nullptr)
    {
        // Head h owns columns h · 8 to h · 8 + 7 of query, key, value and output.
        const int dHead = tinyWidth / tinyHeads;
        Matrix out(q.size(), std::vector<float>(tinyWidth));
        // Under a causal mask the entries that a row may not see keep this zero.
        if (scores)
            scores->assign(tinyHeads, Matrix(q.size(), std::vector<float>(k.size())));
        for (int h = 0; h < tinyHeads; ++h)
            for (std::size_t i = 0; i < q.size(); ++i) {
                // With the mask, row 0 sees just itself and row 3 sees rows 0 to 3.
                const std::size_t visible = causal ? i + 1 : k.size();
                std::vector<double> s(visible);
                double largest = -1e30;
                for (std::size_t j = 0; j < visible; ++j) {
                    double dot = 0;
                    for (int c = 0; c < dHead; ++c)
                        dot += double(q[i][h * dHead + c]) * k[j][h * dHead + c];
                    s[j] = dot / std::sqrt(double(dHead));
                    // Taken before the softmax, which is the form align() is compared with.
                    if (scores)
                        (*scores)[h][i][j] = float(s[j]);
                    largest = std::max(largest, s[j]);
                }
                double total = 0;
                // Subtracting the largest score makes the largest exponential 1, so nothing
                // overflows and the total cannot be zero. The inner assignment replaces the score
                // by its exponential while it is summed.
                for (auto& value : s)
                    total += value = std::exp(value - largest);
                for (int c = 0; c < dHead; ++c) {
                    double sum = 0;
                    for (std::size_t j = 0; j < visible; ++j)
                        sum += s[j] / total * v[j][h * dHead + c];
                    out[i][h * dHead + c] = float(sum);
                }
            }
        return out;
    }

    // Copies a vertical slice. For a row of 48 the starts 0, 16 and 32 give query, key and value.
    static Matrix columns(const Matrix& x, int from, int count)
    {
        Matrix y(x.size());
        for (std::size_t r = 0; r < x.size(); ++r)
            y[r].assign(x[r].begin() + from, x[r].begin() + from + count);
        return y;
    }

    // mel [mels, 3000] → encoder output [positions, width]
    Matrix encode(const std::vector<float>& mel, int positions) const
    {
        const int frames = 2 * positions, w = tinyWidth;
        // The stride stays 3000 however few frames are used. Frames outside the window count as
        // zero: with 7 positions, frame 14 is padding although the spectrogram has a value there.
        auto melAt = [&](int bin, int t) { return t >= 0 && t < frames ? mel[bin * 3000 + t] : 0.0f; };
        Matrix h1(frames, std::vector<float>(w));
        for (int t = 0; t < frames; ++t)
            for (int o = 0; o < w; ++o) {
                // Kernel of three, step one: frame t sees t − 1, t and t + 1, so the number of
                // frames is kept.
                double sum = (*this)["encoder/conv1/bias"][o];
                for (int c = 0; c < tinyMels; ++c)
                    for (int k = 0; k < 3; ++k)
                        sum += (*this)["encoder/conv1/weight"][(o * tinyMels + c) * 3 + k] * melAt(c, t + k - 1);
                h1[t][o] = float(sum);
            }
        gelu(h1);
        Matrix x(positions, std::vector<float>(w));
        for (int p = 0; p < positions; ++p)
            for (int o = 0; o < w; ++o) {
                double sum = (*this)["encoder/conv2/bias"][o];
                for (int c = 0; c < w; ++c)
                    for (int k = 0; k < 3; ++k) {
                        // Step two: position p is centred on frame 2p. Position 0 would start at
                        // frame −1, which is left out, and position 29 reads frames 57 to 59.
                        const int t = 2 * p + k - 1;
                        if (t >= 0 && t < frames)
                            sum += (*this)["encoder/conv2/weight"][(o * w + c) * 3 + k] * h1[t][c];
                    }
                x[p][o] = float(sum);
            }
        gelu(x);
        // A reduced context uses the first rows of the table; the rest is not read.
        for (int p = 0; p < positions; ++p)
            for (int o = 0; o < w; ++o)
                x[p][o] += (*this)["encoder/position_encodings/encodings"][p * w + o];
        for (int layer = 0; layer < tinyLayers; ++layer) {
            const std::string prefix = "encoder/layer_" + std::to_string(layer);
            // The norm applies to the block's input, while the result is added to x as it was
            // before the norm.
            const auto qkv
                = linear(norm(x, prefix + "/self_attention/layer_norm"), prefix + "/self_attention/linear_0");
            add(x,
                linear(attention(columns(qkv, 0, w), columns(qkv, w, w), columns(qkv, 2 * w, w), false),
                    prefix + "/self_attention/linear_1"));
            auto inner = linear(norm(x, prefix + "/ffn/layer_norm"), prefix + "/ffn/linear_0");
            gelu(inner);
            add(x, linear(inner, prefix + "/ffn/linear_1"));
        }
        return norm(x, "encoder/layer_norm");
    }

    // tokens of one sequence → logits [tokens, vocabulary]; cross scores [layer][head][token][position].
    Matrix decode(
        const std::vector<int>& tokens, const Matrix& encoded, std::vector<std::vector<Matrix>>* cross = nullptr) const
    {
        const int w = tinyWidth;
        // Position t counts from the start of the history, so a step decoded on its own has to use
        // its place in the whole sequence to match.
        Matrix x(tokens.size(), std::vector<float>(w));
        for (std::size_t t = 0; t < tokens.size(); ++t)
            for (int i = 0; i < w; ++i)
                x[t][i] = (*this)["decoder/embeddings/weight"][tokens[t] * w + i]
                    + (*this)["decoder/position_encodings/encodings"][t * w + i];
        // Sized before the loop, because attention() gets a pointer to one of its elements.
        if (cross)
            cross->resize(tinyLayers);
        for (int layer = 0; layer < tinyLayers; ++layer) {
            const std::string prefix = "decoder/layer_" + std::to_string(layer);
            const auto qkv
                = linear(norm(x, prefix + "/self_attention/layer_norm"), prefix + "/self_attention/linear_0");
            add(x,
                linear(attention(columns(qkv, 0, w), columns(qkv, w, w), columns(qkv, 2 * w, w), true),
                    prefix + "/self_attention/linear_1"));
            // Queries come from the decoder's rows, keys and values from the encoded audio. No
            // mask is needed, as the whole audio is known from the start.
            const auto q = linear(norm(x, prefix + "/attention/layer_norm"), prefix + "/attention/linear_0");
            const auto kv = linear(encoded, prefix + "/attention/linear_1");
            add(x,
                linear(attention(q, columns(kv, 0, w), columns(kv, w, w), false, cross ? &(*cross)[layer] : nullptr),
                    prefix + "/attention/linear_2"));
            auto inner = linear(norm(x, prefix + "/ffn/layer_norm"), prefix + "/ffn/linear_0");
            gelu(inner);
            add(x, linear(inner, prefix + "/ffn/linear_1"));
        }
        // No bias, since none is stored for the embeddings. The 640 weights over a width of 16
        // give one logit for each of the 40 tokens.
        return linear(norm(x, "decoder/layer_norm"), "decoder/embeddings", false);
    }
};

// Largest |a − b| over one sequence's logits rows, against the largest |b|.
float relativeError(std::span<const float> got, const Matrix& expected, const std::vector<int>& rows)
{
    // Row r of the session's logits belongs to row rows[r] of the reference, which has a row for
    // each token of the history. Dividing by the largest expected logit makes one tolerance fit
    // whatever the scale of the random weights.
    float difference = 0, largest = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int v = 0; v < tinyVocabulary; ++v) {
            difference = std::max(difference, std::abs(got[r * tinyVocabulary + v] - expected[rows[r]][v]));
            largest = std::max(largest, std::abs(expected[rows[r]][v]));
        }
    return difference / largest;
}

} // namespace

class TestWhisperSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots. They all need the model file, the reference's
    // weights and the spectrogram that it prepares.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_tiny.write(m_folder.filePath(QStringLiteral("model.bin")));
        std::mt19937 random(11);
        std::uniform_real_distribution<float> uniform(-1.5f, 1.0f);
        // One run of 3000 frames after another for the 4 bins, 12000 values in all, though at most
        // the first 60 frames of a bin are used.
        m_mel.resize(tinyMels * 3000);
        for (auto& value : m_mel)
            value = uniform(random);
    }

    // Prompt, steps, a beam reorder: every logit as the reference computes it from each whole history.
    void decodesLikeTheReference_data()
    {
        QTest::addColumn<WhisperPrecision>("precision");
        QTest::addColumn<int>("positions");
        QTest::addColumn<float>("tolerance");
        QTest::newRow("float32, full context") << WhisperPrecision::float32 << tinyAudio << 1e-4f;
        QTest::newRow("float32, reduced context") << WhisperPrecision::float32 << 7 << 1e-4f;
        // Eight-bit weights are rounded, so the result can only come near the reference; the float
        // rows have to agree much more closely.
        QTest::newRow("int8, full context") << WhisperPrecision::int8 << tinyAudio << 0.05f;
    }

    void decodesLikeTheReference()
    {
        QFETCH(WhisperPrecision, precision);
        QFETCH(int, positions);
        QFETCH(float, tolerance);
        const auto model = WhisperModel::load(m_folder.path(), precision);
        QCOMPARE(model->dimensions().width, tinyWidth);
        QCOMPARE(model->dimensions().audioLayers, tinyLayers);
        const auto encoded = m_tiny.encode(m_mel, positions);

        // Room for three sequences, of which two are used, so the layout has to follow the number
        // given to reset() and not the capacity.
        WhisperSession session(model, 3);
        session.encode(m_mel, positions);
        QCOMPARE(session.encodedPositions(), positions);
        session.reset(2);
        std::vector<std::vector<int>> histories {{1, 5, 9}, {1, 7, 3}};
        // The sequences lie one after the other, three tokens each. The last argument of append()
        // picks the token places within each sequence whose logits are wanted.
        const std::vector<int> prompt {1, 5, 9, 1, 7, 3};
        auto logits = session.append(prompt, 3, std::vector<int> {1, 2});
        for (int s = 0; s < 2; ++s) {
            // Two places of 40 logits are returned for each sequence, so the second sequence
            // starts at 80.
            const float error
                = relativeError(logits.subspan(s * 2 * tinyVocabulary), m_tiny.decode(histories[s], encoded), {1, 2});
            QVERIFY2(error < tolerance, qPrintable(QString::number(error)));
        }

        const std::vector<int> step {11, 12};
        histories[0].push_back(11);
        histories[1].push_back(12);
        // One new token for each sequence. The wanted place counts within this call, hence 0,
        // while the same token is row 3 of the reference's whole history.
        logits = session.append(step, 1, std::vector<int> {0});
        for (int s = 0; s < 2; ++s)
            QVERIFY(relativeError(logits.subspan(s * tinyVocabulary), m_tiny.decode(histories[s], encoded), {3})
                < tolerance);

        // Both beams continue what sequence 1 held.
        session.reorder(std::vector<int> {1, 1});
        // The list copies both entries before the assignment replaces the vector they come from.
        histories = {histories[1], histories[1]};
        histories[0].push_back(20);
        histories[1].push_back(30);
        logits = session.append(std::vector<int> {20, 30}, 1, std::vector<int> {0});
        for (int s = 0; s < 2; ++s)
            QVERIFY(relativeError(logits.subspan(s * tinyVocabulary), m_tiny.decode(histories[s], encoded), {4})
                < tolerance);
    }

    // A prompt appended to one sequence, then reorders that fork, drop and duplicate sequences: each
    // step's logits as the reference computes them from each sequence's whole history.
    void reordersContinueTheirParents_data()
    {
        QTest::addColumn<std::vector<std::vector<int>>>("reorders");
        // Entry i names the parent of the new sequence i. In {2, 2, 0} the third sequence needs
        // the old sequence 0 after the first has taken its place, so copying in order within one
        // buffer would go wrong; {1, 0, 2} swaps two in the same way.
        QTest::newRow("the prompt forked, then one parent with two children")
            << std::vector<std::vector<int>> {{0, 0, 0}, {2, 2, 0}, {1, 0, 2}};
        // Going down to two sequences and back to three checks that the count follows the reorder
        // and that parents are read as indices into the current set.
        QTest::newRow("fewer sequences, then forked again")
            << std::vector<std::vector<int>> {{0, 0, 0}, {1, 0}, {0, 0, 0}, {2, 1, 1}};
        QTest::newRow("one sequence throughout") << std::vector<std::vector<int>> {{0}, {0}, {0}};
    }

    void reordersContinueTheirParents()
    {
        QFETCH(std::vector<std::vector<int>>, reorders);
        const auto model = WhisperModel::load(m_folder.path(), WhisperPrecision::float32);
        const auto encoded = m_tiny.encode(m_mel, tinyAudio);
        WhisperSession session(model, 3);
        session.encode(m_mel, tinyAudio);
        // The prompt runs once for a single sequence; the first reorder then spreads it.
        session.reset(1);
        const std::vector<int> prompt {1, 5, 9, 4};
        session.append(prompt, int(prompt.size()), std::vector<int> {3});
        std::vector<std::vector<int>> histories {prompt};
        int token = 10;
        for (const std::vector<int>& parents : reorders) {
            session.reorder(parents);
            // Copies the parents into a new list, since one parent may be named twice and a later
            // child may need an entry that an earlier one replaced.
            std::vector<std::vector<int>> continued;
            for (const int parent : parents)
                continued.push_back(histories[std::size_t(parent)]);
            histories = std::move(continued);
            std::vector<int> step;
            for (auto& history : histories) {
                // Each sequence gets a different token, so children of one parent part at once and
                // a mix-up between them changes the logits. The remainder keeps the id within the
                // vocabulary.
                step.push_back(token++ % tinyVocabulary);
                history.push_back(step.back());
            }
            const auto logits = session.append(step, 1, std::vector<int> {0});
            for (std::size_t s = 0; s < histories.size(); ++s) {
                // Compares with the last row of the history, the token just appended.
                const float error = relativeError(logits.subspan(s * tinyVocabulary),
                    m_tiny.decode(histories[s], encoded), {int(histories[s].size()) - 1});
                QVERIFY2(error < 1e-4f, qPrintable(QStringLiteral("sequence %1: %2").arg(s).arg(error)));
            }
        }
    }

    // Released pages come back as zeros: a decode after a new encode is the same, one without it refused.
    void decodesAlikeAfterReleasingItsMemory()
    {
        const auto model = WhisperModel::load(m_folder.path(), WhisperPrecision::int8);
        WhisperSession session(model, 2);
        const std::vector<int> prompt {1, 5, 9, 1, 7, 3};
        const auto decode = [&] {
            session.encode(m_mel, tinyAudio);
            session.reset(2);
            session.append(prompt, 3, std::vector<int> {2});
            session.reorder(std::vector<int> {1, 1});
            const auto logits = session.append(std::vector<int> {11, 12}, 1, std::vector<int> {0});
            // Returns a copy, so that the first result outlasts the release and the second run.
            return std::vector<float>(logits.begin(), logits.end());
        };
        const std::vector<float> before = decode();
        session.releaseMemory();
        // No encoded audio may be reported once its memory is gone.
        QCOMPARE(session.encodedPositions(), 0);
        // Both statements belong to the one expected exception. Here the six tokens form the
        // prompt of a single sequence.
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, session.reset(1); session.append(prompt, 6, std::vector<int> {5}));
        // No tolerance: the same input through the same code has to give the same floats, which a
        // leftover of the first run would upset.
        QCOMPARE(decode(), before);
    }

    void alignsWithTheCrossAttentionScores()
    {
        const auto model = WhisperModel::load(m_folder.path(), WhisperPrecision::float32);
        WhisperSession session(model, 2);
        session.encode(m_mel, tinyAudio);
        const std::vector<int> tokens {1, 4, 8, 15, 2};
        // Pairs of layer and head. They are not in ascending order, so the result has to keep the
        // order asked for.
        const std::vector<std::pair<int, int>> heads {{1, 0}, {0, 1}};
        const auto scores = session.align(tokens, heads);
        QCOMPARE(scores.heads, 2);
        QCOMPARE(scores.tokens, 5);
        QCOMPARE(scores.positions, tinyAudio);

        std::vector<std::vector<Matrix>> cross;
        // Called for the scores it leaves in cross; the logits are not needed.
        m_tiny.decode(tokens, m_tiny.encode(m_mel, tinyAudio), &cross);
        float difference = 0;
        // The scores lie by head, then token, then position: head 1, token 2, position 3 is at (1
        // · 5 + 2) · 30 + 3 = 213.
        for (int h = 0; h < 2; ++h)
            for (int t = 0; t < 5; ++t)
                for (int p = 0; p < tinyAudio; ++p)
                    difference = std::max(difference,
                        std::abs(
                            scores.scores[(h * 5 + t) * tinyAudio + p] - cross[heads[h].first][heads[h].second][t][p]));
        QVERIFY2(difference < 1e-4f, qPrintable(QString::number(difference)));
    }

    // A guess that speech overtook is stopped in its encode, not after a whole window's.
    void stopsItsEncodeWhenItsTaskStops()
    {
        const auto model = WhisperModel::load(m_folder.path(), WhisperPrecision::int8);
        WhisperSession session(model, 1);
        // A complete encode first, so that the zero checked further down shows that a stopped one
        // also discards the earlier result.
        session.encode(m_mel, tinyAudio);
        std::stop_source stop;
        // Requested before the encode starts, so the outcome does not depend on timing.
        stop.request_stop();
        {
            // The stop token counts as the current task's just within this block, so the encode at
            // the end of the test runs through.
            const CurrentTask::Scope scope(stop.get_token());
            QVERIFY_THROWS_EXCEPTION(CancelledError, session.encode(m_mel, tinyAudio));
        }
        QCOMPARE(session.encodedPositions(), 0);
        // Half-encoded audio must not be decoded, so the session refuses until a new encode
        // succeeds.
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, session.reset(1);
                                 session.append(std::vector<int> {1}, 1, std::vector<int> {0}));
        session.encode(m_mel, tinyAudio);
        QCOMPARE(session.encodedPositions(), tinyAudio);
    }

    void refusesWhatItCannotHold()
    {
        const auto model = WhisperModel::load(m_folder.path(), WhisperPrecision::float32);
        WhisperSession session(model, 2);
        // One more than the 30 rows of the position table.
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, session.encode(m_mel, tinyAudio + 1));
        session.encode(m_mel, tinyAudio);
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, session.reset(3));
        session.reset(1);
        const std::vector<int> full(tinyText, 1);
        // Twelve tokens fill the text positions exactly and are accepted; the one after them is
        // refused.
        session.append(full, tinyText, std::vector<int> {tinyText - 1});
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, session.append(std::vector<int> {1}, 1, std::vector<int> {0}));
        // Empties the history, so that the next refusal is due to the token alone: ids run from 0
        // to 39, and 40 is the first outside.
        session.reset(1);
        QVERIFY_THROWS_EXCEPTION(
            SpeechEngineError, session.append(std::vector<int> {tinyVocabulary}, 1, std::vector<int> {0}));
    }

private:
    // The folder and the model file in it are removed when the test object is destroyed.
    QTemporaryDir m_folder;
    TinyWhisper m_tiny;
    std::vector<float> m_mel;
};

QTEST_GUILESS_MAIN(TestWhisperSession)
#include "TestWhisperSession.moc"
