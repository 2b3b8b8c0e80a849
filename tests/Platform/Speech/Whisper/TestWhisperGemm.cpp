#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"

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

} // namespace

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
            {"many rows, many blocks", 11, 300, 130},
            {"encoder-like", 37, 130, 64},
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
};

QTEST_GUILESS_MAIN(TestWhisperGemm)
#include "TestWhisperGemm.moc"
