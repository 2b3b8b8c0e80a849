#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"
#include "Platform/Speech/Whisper/WhisperLayers.h"

#include <QTest>

#include <cmath>
#include <random>
#include <vector>

Q_DECLARE_METATYPE(WhisperMatrix::Layout)

namespace {

// Quantizes a row as the int8 path's rule says (levels / max|row|, 1 for a zero row; rint, held
// within ±levels), in plain arithmetic: the reference the kernels' integer sums must match exactly.
std::vector<int> levelsOf(const float* row, int count, float levels, float fallback, float& scale)
{
    float largest = 0.0f;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, std::abs(row[i]));
    scale = largest > 0.0f ? levels / largest : fallback;
    std::vector<int> result(count);
    for (int i = 0; i < count; ++i)
        result[i] = int(std::clamp(std::nearbyint(row[i] * scale), -levels, levels));
    return result;
}

double geluOf(double value)
{
    return 0.5 * value * (1.0 + std::erf(value / std::sqrt(2.0)));
}

// y (=, GELU of, or += as `output` says) x · wᵀ + bias, in doubles; for int8 the products are the
// exact integer sums of the quantized levels, scaled back.
std::vector<double> reference(const std::vector<float>& x, int rows, const std::vector<float>& w,
    const std::vector<float>& bias, int n, int k, bool quantized, WhisperLinearOutput output,
    const std::vector<float>& before)
{
    std::vector<double> y(std::size_t(rows) * n);
    std::vector<std::vector<int>> weightLevels(n);
    std::vector<float> weightScales(n);
    for (int o = 0; o < n; ++o)
        weightLevels[o] = levelsOf(w.data() + std::size_t(o) * k, k, 127.0f, 127.0f, weightScales[o]);
    for (int r = 0; r < rows; ++r) {
        float inputScale = 1.0f;
        const auto inputLevels = levelsOf(x.data() + std::size_t(r) * k, k, 63.0f, 1.0f, inputScale);
        for (int o = 0; o < n; ++o) {
            double sum = 0.0;
            if (quantized) {
                std::int64_t levels = 0;
                for (int i = 0; i < k; ++i)
                    levels += std::int64_t(inputLevels[i]) * weightLevels[o][i];
                sum = double(levels) / inputScale / weightScales[o];
            } else {
                for (int i = 0; i < k; ++i)
                    sum += double(x[std::size_t(r) * k + i]) * w[std::size_t(o) * k + i];
            }
            sum += bias[o];
            double& out = y[std::size_t(r) * n + o];
            out = output == WhisperLinearOutput::gelu       ? geluOf(sum)
                : output == WhisperLinearOutput::accumulate ? before[std::size_t(r) * n + o] + sum
                                                            : sum;
        }
    }
    return y;
}

// softmax(q · kᵀ / √dHead) · v per head in doubles; q, k, v are [rows, heads · dHead].
std::vector<double> attentionOf(const std::vector<float>& q, const std::vector<float>& k, const std::vector<float>& v,
    int queries, int keys, int heads, int dHead)
{
    const int width = heads * dHead;
    std::vector<double> out(std::size_t(queries) * width);
    std::vector<double> scores(keys);
    for (int h = 0; h < heads; ++h)
        for (int i = 0; i < queries; ++i) {
            double largest = -1e300;
            for (int j = 0; j < keys; ++j) {
                double dot = 0.0;
                for (int c = 0; c < dHead; ++c)
                    dot += double(q[std::size_t(i) * width + h * dHead + c])
                        * k[std::size_t(j) * width + h * dHead + c];
                scores[j] = dot / std::sqrt(double(dHead));
                largest = std::max(largest, scores[j]);
            }
            double sum = 0.0;
            for (double& score : scores)
                sum += score = std::exp(score - largest);
            for (int c = 0; c < dHead; ++c) {
                double value = 0.0;
                for (int j = 0; j < keys; ++j)
                    value += scores[j] * v[std::size_t(j) * width + h * dHead + c];
                out[std::size_t(i) * width + h * dHead + c] = value / sum;
            }
        }
    return out;
}

// What the attention test fills q, k and v with.
enum class AttentionValues {
    random, // normal, the scores a few units wide
    peaked, // scores tens of units wide: nearly one key per query, probability levels at their most
    fullScale, // every q and k the same: each product at its largest sum, where int32 would overflow
    outlierColumn, // one value column a thousand times the others
};

} // namespace

Q_DECLARE_METATYPE(AttentionValues)

class TestWhisperGemm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Shapes with ragged edges everywhere: rows past a whole tile, outputs past a whole panel and
    // block, depths past a whole group of four; large ones are shared out over the pool.
    void productsMatchAPlainReference_data()
    {
        QTest::addColumn<WhisperMatrix::Layout>("layout");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("depth");
        const std::pair<const char*, WhisperMatrix::Layout> layouts[] = {
            {"float32 rows", WhisperMatrix::Layout::rows},
            {"float32 panels", WhisperMatrix::Layout::panels},
            {"float32 wide panels", WhisperMatrix::Layout::widePanels},
            {"int8 panels", WhisperMatrix::Layout::quantizedPanels},
        };
        struct Shape
        {
            const char* name;
            int rows, outputs, depth;
        };
        const Shape shapes[] = {
            {"one by one by one", 1, 1, 1},
            {"decoder step", 1, 300, 130},
            {"two rows, odd depth", 2, 13, 5},
            {"beam of five", 5, 70, 17},
            {"six rows, tile and a half", 6, 24, 3},
            {"nine rows, a tile and a beam", 9, 70, 17},
            {"many rows, many blocks", 11, 300, 130},
            {"encoder-like", 37, 130, 64},
            {"deeper than a pass, a tile and a row", 7, 80, 600},
            {"rows past a block of rows", 390, 20, 9},
        };
        for (const auto& [layoutName, layout] : layouts)
            for (const Shape& shape : shapes)
                QTest::addRow("%s, %s", layoutName, shape.name) << layout << shape.rows << shape.outputs << shape.depth;
    }

    void productsMatchAPlainReference()
    {
        QFETCH(WhisperMatrix::Layout, layout);
        QFETCH(int, rows);
        QFETCH(int, outputs);
        QFETCH(int, depth);
        std::mt19937 random(outputs * 131 + depth);
        std::normal_distribution<float> normal(0.0f, 1.0f);
        std::vector<float> x(std::size_t(rows) * depth), w(std::size_t(outputs) * depth), bias(outputs);
        for (auto* values : {&x, &w, &bias})
            for (auto& value : *values)
                value = normal(random);
        // A row of one value at full scale: every level at its most, where saturating pair sums would show.
        std::fill_n(x.begin(), depth, 2.5f);
        std::fill_n(w.begin(), depth, -0.75f);

        WhisperMatrix matrix;
        matrix.rows = outputs;
        matrix.columns = depth;
        matrix.values = w;
        matrix.bias = bias;
        if (layout == WhisperMatrix::Layout::panels)
            whisperPackPanels(matrix);
        else if (layout == WhisperMatrix::Layout::widePanels)
            whisperPackWidePanels(matrix);
        else if (layout == WhisperMatrix::Layout::quantizedPanels)
            whisperQuantizeRows(matrix);
        QCOMPARE(matrix.layout, layout);

        WhisperGemmScratch scratch;
        const bool quantized = layout == WhisperMatrix::Layout::quantizedPanels;
        for (const auto output :
            {WhisperLinearOutput::store, WhisperLinearOutput::gelu, WhisperLinearOutput::accumulate}) {
            std::vector<float> y(std::size_t(rows) * outputs);
            for (auto& value : y)
                value = normal(random);
            const std::vector<float> before = y;
            WhisperComputePool::run([&] { whisperLinear(x.data(), rows, matrix, y.data(), scratch, output); });
            const auto expected = reference(x, rows, w, bias, outputs, depth, quantized, output, before);
            for (std::size_t i = 0; i < y.size(); ++i) {
                const double error = std::abs(y[i] - expected[i]);
                QVERIFY2(error <= 1e-4 * (1.0 + std::abs(expected[i])) * std::sqrt(double(depth)),
                    qPrintable(QStringLiteral("output %1 of row %2 (mode %3): %4, not %5")
                                   .arg(i % outputs)
                                   .arg(i / outputs)
                                   .arg(int(output))
                                   .arg(y[i])
                                   .arg(expected[i])));
            }
        }

        // Each row reads back as stored (as q / scale for int8).
        std::vector<float> row(depth);
        for (const int r : {0, outputs / 2, outputs - 1}) {
            whisperMatrixRow(matrix, r, row.data());
            float scale = 1.0f;
            const auto levels = levelsOf(w.data() + std::size_t(r) * depth, depth, 127.0f, 127.0f, scale);
            for (int i = 0; i < depth; ++i)
                QCOMPARE(row[i], quantized ? float(levels[i]) * (1.0f / scale) : w[std::size_t(r) * depth + i]);
        }
    }

    // Ragged shapes: query blocks and a part, keys past whole panels and output blocks, odd key
    // counts and head widths (the pairs of the 16-bit levels padded).
    void quantizedAttentionMatchesFloat_data()
    {
        QTest::addColumn<AttentionValues>("values");
        QTest::addColumn<int>("queries");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("heads");
        QTest::addColumn<int>("dHead");
        struct Shape
        {
            const char* name;
            int queries, keys, heads, dHead;
        };
        const Shape shapes[] = {
            {"one query, one key", 1, 1, 1, 1},
            {"odd keys and width", 3, 5, 2, 3},
            {"a beam of queries", 5, 19, 2, 8},
            {"blocks and a part", 70, 301, 3, 64},
        };
        const std::pair<const char*, AttentionValues> values[] = {
            {"random", AttentionValues::random},
            {"peaked", AttentionValues::peaked},
            {"full scale", AttentionValues::fullScale},
            {"outlier column", AttentionValues::outlierColumn},
        };
        for (const auto& [valuesName, kind] : values)
            for (const Shape& shape : shapes)
                QTest::addRow("%s, %s", valuesName, shape.name)
                    << kind << shape.queries << shape.keys << shape.heads << shape.dHead;
    }

    void quantizedAttentionMatchesFloat()
    {
        QFETCH(AttentionValues, values);
        QFETCH(int, queries);
        QFETCH(int, keys);
        QFETCH(int, heads);
        QFETCH(int, dHead);
        const int width = heads * dHead;
        std::mt19937 random(queries * 7 + keys);
        std::normal_distribution<float> normal(0.0f, 1.0f);
        std::vector<float> q(std::size_t(queries) * width), k(std::size_t(keys) * width), v(std::size_t(keys) * width);
        const float spread = values == AttentionValues::peaked ? 4.0f : 1.0f;
        for (auto& value : q)
            value = values == AttentionValues::fullScale ? 3.0f : spread * normal(random);
        for (auto& value : k)
            value = values == AttentionValues::fullScale ? -3.0f : spread * normal(random);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = normal(random) * (values == AttentionValues::outlierColumn && i % width == 0 ? 1000.0f : 1.0f);

        WhisperQuantizedAttentionScratch scratch;
        std::vector<float> out(std::size_t(queries) * width);
        WhisperComputePool::run([&] {
            whisperQuantizedAttention(q.data(), width, k.data(), width, v.data(), width, queries, keys, heads, dHead,
                scratch, out.data(), width);
        });
        const auto expected = attentionOf(q, k, v, queries, keys, heads, dHead);

        // Errors measured against each value column's largest magnitude: an outlier column must not
        // cost the others their precision, and a sum that saturated or overflowed is off by about all of
        // it. The peaked rows' scores span ±60, where a level of the queries and keys moves them most.
        std::vector<double> columnLargest(width, 0.0);
        for (std::size_t i = 0; i < v.size(); ++i)
            columnLargest[i % width] = std::max(columnLargest[i % width], double(std::abs(v[i])));
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double error = std::abs(out[i] - expected[i]) / columnLargest[i % width];
            QVERIFY2(error <= 5e-3,
                qPrintable(QStringLiteral("query %1, column %2: %3, not %4")
                               .arg(i / width)
                               .arg(i % width)
                               .arg(out[i])
                               .arg(expected[i])));
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperGemm)
#include "TestWhisperGemm.moc"
