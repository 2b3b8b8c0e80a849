/*
 * Builds a ready-to-run model from one .nemo archive. ParakeetModel::load parses the configuration
 * and the tokenizer first, then opens the checkpoint and hands all of it to the loader. The loader
 * derives every expected shape from the configuration, so configuration and precision must already
 * be in the model when it starts. Each weight takes the same path: looked up and checked by name,
 * type and shape, copied out as finite floats, viewed as a matrix where it is one, and in most
 * cases laid out for the kind of product it takes part in. A failure on the way throws, and the
 * half-built model is dropped.
 */
#include "Platform/Speech/Parakeet/ParakeetModel.h"

#include "Platform/Speech/Parakeet/ParakeetArchive.h"
#include "Platform/Speech/Parakeet/ParakeetCheckpoint.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <malloc.h>

namespace {

// How a matrix is multiplied: by the rows of every frame at once (the encoder's), or by the one row
// of a decoder step.
enum class ParakeetProducts { manyRows, fewRows };

// Added to the variance before the square root, so that a channel whose running variance is 0
// divides by about 0.00316 instead of by zero. It has to equal the epsilon of training; 1e-5 is
// PyTorch's default.
constexpr float kBatchNormEpsilon = 1e-5f;

} // namespace

// Turns the state dict of one .nemo into the model's compute-ready buffers, checking every shape.
class ParakeetModelLoader
{
public:
    // Keeps references only: the archive, the checkpoint and the model must outlive the loader.
    // The model's configuration and precision must be set before load() runs.
    ParakeetModelLoader(const ParakeetArchive& archive, const ParakeetCheckpoint& checkpoint, ParakeetModel& model)
        : m_archive(archive)
        , m_checkpoint(checkpoint)
        , m_model(model)
    {
    }

    // Meant to run once per model: stages, encoder layers and LSTM layers are appended, so a
    // second run would double them.
    void load()
    {
        const ParakeetConfig& c = m_model.m_config;
        const int w = c.width;
        // The filter bank is stored with a leading dimension of 1, which the shape check must name
        // but which changes nothing in the flat values. An FFT of 512 points, for example, gives
        // 512 / 2 + 1 = 257 columns per mel bin.
        m_model.m_window = floats("preprocessor.featurizer.window", {c.windowLength});
        m_model.m_melFilters = floats("preprocessor.featurizer.fb", {1, c.melBins, c.fftSize / 2 + 1});

        constexpr auto many = ParakeetProducts::manyRows;
        constexpr auto few = ParakeetProducts::fewRows;
        auto& sub = m_model.m_subsampling;
        const int channels = c.subsamplingChannels;
        sub.first = floats("encoder.pre_encode.conv.0.weight", {channels, 1, 3, 3});
        sub.firstBias = floats("encoder.pre_encode.conv.0.bias", {channels});
        // The first convolution above counts as the first subsampling layer, so the stages start
        // at 1. Their indices in the checkpoint go up by three: stage 1 reads conv.2 and conv.3,
        // stage 2 reads conv.5 and conv.6.
        for (int stage = 1; stage < c.subsamplingLayers; ++stage) {
            const std::string depthwise = "encoder.pre_encode.conv." + std::to_string(3 * stage - 1);
            const std::string pointwise = "encoder.pre_encode.conv." + std::to_string(3 * stage);
            ParakeetSubsamplingStage weights;
            weights.depthwise = floats(depthwise + ".weight", {channels, 1, 3, 3});
            weights.depthwiseBias = floats(depthwise + ".bias", {channels});
            // Multiplied from the left onto [channels, positions], by the matrix library in float32.
            weights.pointwise = matrix(pointwise + ".weight", {channels, channels, 1, 1});
            // matrix() reads the weight alone and lays nothing out, so the bias is fetched here
            // and the values stay plain rows.
            weights.pointwise.bias = floats(pointwise + ".bias", {channels});
            sub.stages.push_back(std::move(weights));
        }
        // Each subsampling layer halves the mel bins, rounding up: 80 becomes 40, 20, then 10
        // after three layers, and 5 would become 3. The output projection reads channels times the
        // bins that are left, so a wrong count here fails its shape check.
        int bins = c.melBins;
        for (int stage = 0; stage < c.subsamplingLayers; ++stage)
            bins = (bins - 1) / 2 + 1;
        sub.out = linear("encoder.pre_encode.out", {w, channels * bins}, true, many);

        // Width of one attention head, needed only for the shape of the two position biases: 1024
        // / 8 = 128, for example.
        const int dHead = w / c.heads;
        for (int layer = 0; layer < c.layers; ++layer) {
            const std::string prefix = "encoder.layers." + std::to_string(layer) + ".";
            ParakeetEncoderLayer weights;
            weights.feedForward1Norm = norm(prefix + "norm_feed_forward1", w);
            weights.feedForward1In = linear(prefix + "feed_forward1.linear1", {c.feedForwardWidth, w}, c.useBias, many);
            weights.feedForward1Out
                = linear(prefix + "feed_forward1.linear2", {w, c.feedForwardWidth}, c.useBias, many);
            weights.attentionNorm = norm(prefix + "norm_self_att", w);
            // Stacking lets one product over the frames give queries, keys and values together:
            // rows 0 to w − 1 are Q, the next w are K, the last w are V. Code that splits the
            // result relies on this order.
            weights.queryKeyValue
                = stacked({prefix + "self_attn.linear_q", prefix + "self_attn.linear_k", prefix + "self_attn.linear_v"},
                    w, w, c.useBias);
            // Laid out only after stacking, because the panels are made from the whole matrix;
            // linear() would have laid out each third by itself.
            prepare(weights.queryKeyValue, many);
            // This projection is read without a bias whatever useBias says.
            weights.position = linear(prefix + "self_attn.linear_pos", {w, w}, false, many);
            weights.positionBiasU = floats(prefix + "self_attn.pos_bias_u", {c.heads, dHead});
            weights.positionBiasV = floats(prefix + "self_attn.pos_bias_v", {c.heads, dHead});
            weights.attentionOut = linear(prefix + "self_attn.linear_out", {w, w}, c.useBias, many);
            weights.convolutionNorm = norm(prefix + "norm_conv", w);
            // Twice the width, because the gated linear unit that follows halves it again. The
            // trailing 1 is the kernel size: it must be in the shape to match the checkpoint, and
            // it drops out when matrix() multiplies the dimensions after the first.
            weights.pointwiseIn = linear(prefix + "conv.pointwise_conv1", {2 * w, w, 1}, c.useBias, many);
            depthwiseWithBatchNorm(prefix + "conv.", w, c.convolutionKernel, c.useBias, weights);
            weights.pointwiseOut = linear(prefix + "conv.pointwise_conv2", {w, w, 1}, c.useBias, many);
            weights.feedForward2Norm = norm(prefix + "norm_feed_forward2", w);
            weights.feedForward2In = linear(prefix + "feed_forward2.linear1", {c.feedForwardWidth, w}, c.useBias, many);
            weights.feedForward2Out
                = linear(prefix + "feed_forward2.linear2", {w, c.feedForwardWidth}, c.useBias, many);
            weights.outNorm = norm(prefix + "norm_out", w);
            m_model.m_encoderLayers.push_back(std::move(weights));
        }

        // The embedding is as wide as the LSTM's hidden state, which is why the input matrix of
        // each LSTM layer, the first included, has h columns.
        const int h = c.predictionWidth;
        m_model.m_embedding = floats("decoder.prediction.embed.weight", {c.vocabularySize + 1, h});
        for (int layer = 0; layer < c.predictionLayers; ++layer) {
            const std::string prefix = "decoder.prediction.dec_rnn.lstm.";
            const std::string index = "_l" + std::to_string(layer);
            ParakeetLstmLayer weights;
            // Not read through linear(), since PyTorch names LSTM weights differently:
            // weight_ih_l0 and bias_ih_l0 rather than a common prefix with .weight and .bias.
            weights.input = matrix(prefix + "weight_ih" + index, {4 * h, h});
            weights.input.bias = floats(prefix + "bias_ih" + index, {4 * h});
            const auto recurrentBias = floats(prefix + "bias_hh" + index, {4 * h});
            // PyTorch keeps one bias for the input product and one for the recurrent product, but
            // both are added to the same gate sums. Adding them once here gives the same sums, so
            // the recurrent matrix carries no bias. The decoder must therefore always run both
            // products together.
            for (int i = 0; i < 4 * h; ++i)
                weights.input.bias[std::size_t(i)] += recurrentBias[std::size_t(i)];
            weights.recurrent = matrix(prefix + "weight_hh" + index, {4 * h, h});
            prepare(weights.input, few);
            prepare(weights.recurrent, few);
            m_model.m_lstmLayers.push_back(std::move(weights));
        }
        m_model.m_jointEncoder = linear("joint.enc", {c.jointWidth, w}, true, many);
        m_model.m_jointPrediction = linear("joint.pred", {c.jointWidth, h}, true, few);
        // One row per token, one for the blank, then one per duration: 1024 tokens and 5 durations
        // give 1030. The decoder splits its logits at vocabularySize + 1 and depends on this
        // order.
        const int outputs = c.vocabularySize + 1 + int(c.durations.size());
        m_model.m_jointOut = linear("joint.joint_net.2", {outputs, c.jointWidth}, true, few);
        // Without CTC classes the head stays an empty matrix, and the checkpoint need not hold
        // one.
        if (c.ctcClasses > 0)
            m_model.m_ctcHead = linear("ctc_decoder.decoder_layers.0", {c.ctcClasses, w, 1}, true, many);
    }

private:
    // Being noreturn, it lets the callers go on without an else: tensor() may dereference its
    // pointer right after the null check.
    [[noreturn]] void fail(const QString& what) const { m_archive.fail(what); }

    // Finds a tensor and refuses it unless name, type and shape all fit. The shapes are compared
    // whole, so the number of dimensions counts too: [w, w, 1] does not match [w, w]. The
    // reference points into the checkpoint and is valid only as long as that is.
    const ParakeetTensor& tensor(const std::string& name, const std::vector<std::int64_t>& shape) const
    {
        const ParakeetTensor* found = m_checkpoint.find(name);
        if (!found)
            fail(QStringLiteral("its weights lack %1").arg(QString::fromStdString(name)));
        if (found->type != ParakeetDataType::float32)
            fail(QStringLiteral("%1 is not float32").arg(QString::fromStdString(name)));
        if (found->shape != shape) {
            // The text is built only on a mismatch, and reads for example "x is [512, 80], not
            // [512, 128] as its configuration says".
            QStringList expected, stored;
            for (const auto d : shape)
                expected.append(QString::number(d));
            for (const auto d : found->shape)
                stored.append(QString::number(d));
            fail(QStringLiteral("%1 is [%2], not [%3] as its configuration says")
                     .arg(QString::fromStdString(name), stored.join(QStringLiteral(", ")),
                         expected.join(QStringLiteral(", "))));
        }
        return *found;
    }

    // Copies a checked tensor out of the checkpoint. The stored pages are released only after the
    // copy, and the finite test runs on the copy so as not to touch them again. One NaN let
    // through would spread into every result computed from it.
    std::vector<float> floats(const std::string& name, const std::vector<std::int64_t>& shape) const
    {
        const ParakeetTensor& stored = tensor(name, shape);
        auto values = stored.toFloats();
        stored.releasePages();
        if (!std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); }))
            fail(QStringLiteral("%1 holds a value that is not a finite number").arg(QString::fromStdString(name)));
        return values;
    }

    WhisperLayerNorm norm(const std::string& prefix, int width) const
    {
        return {floats(prefix + ".weight", {width}), floats(prefix + ".bias", {width})};
    }

    // A weight of `shape` seen as [shape[0], the rest].
    WhisperMatrix matrix(const std::string& name, const std::vector<std::int64_t>& shape) const
    {
        // The trailing dimensions are flattened into columns: [2048, 1024, 1] becomes 2048 rows of
        // 1024, and [256, 256, 1, 1] becomes 256 by 256. The values need no reordering, as they
        // are already row after row. The shape must have at least one dimension.
        WhisperMatrix result;
        result.rows = int(shape.front());
        result.columns = 1;
        for (std::size_t i = 1; i < shape.size(); ++i)
            result.columns *= int(shape[i]);
        result.values = floats(name, shape);
        return result;
    }

    // A weight with its optional bias, one value per output row, laid out for its products. The
    // bias is in place before prepare() sees the matrix.
    WhisperMatrix linear(const std::string& prefix, const std::vector<std::int64_t>& shape, bool withBias,
        ParakeetProducts products) const
    {
        WhisperMatrix result = matrix(prefix + ".weight", shape);
        if (withBias)
            result.bias = floats(prefix + ".bias", {shape.front()});
        prepare(result, products);
        return result;
    }

    // The matrices [rows, columns] of `prefixes` one under the other, their biases likewise.
    WhisperMatrix stacked(const std::vector<std::string>& prefixes, int rows, int columns, bool withBias) const
    {
        WhisperMatrix result;
        result.rows = rows * int(prefixes.size());
        result.columns = columns;
        // Rows are contiguous, so appending one matrix's values after another's puts its rows
        // underneath. Three prefixes of 1024 rows give 3072, and the biases follow in the same
        // order, so that row and bias indices still agree.
        for (const std::string& prefix : prefixes) {
            const auto values = floats(prefix + ".weight", {rows, columns});
            result.values.insert(result.values.end(), values.begin(), values.end());
            if (withBias) {
                const auto bias = floats(prefix + ".bias", {rows});
                result.bias.insert(result.bias.end(), bias.begin(), bias.end());
            }
        }
        return result;
    }

    // The depthwise convolution followed by its batch norm (inference statistics) as one
    // convolution: w' = w · γ / √(var + ε), b' = (b − mean) · γ / √(var + ε) + β; taps first, so that
    // one tap runs over contiguous channels.
    void depthwiseWithBatchNorm(
        const std::string& prefix, int width, int kernel, bool withBias, ParakeetEncoderLayer& weights) const
    {
        const auto stored = floats(prefix + "depthwise_conv.weight", {width, 1, kernel});
        std::vector<float> taps(stored.size());
        // Zeros stand in for a convolution without a bias, so the formula below covers both cases;
        // the folded result has a bias either way, from the mean and β.
        std::vector<float> bias(std::size_t(width), 0.0f);
        if (withBias)
            bias = floats(prefix + "depthwise_conv.bias", {width});
        const auto gamma = floats(prefix + "batch_norm.weight", {width});
        const auto beta = floats(prefix + "batch_norm.bias", {width});
        const auto mean = floats(prefix + "batch_norm.running_mean", {width});
        const auto variance = floats(prefix + "batch_norm.running_var", {width});
        // The square root of a variance below −ε would be NaN. NaN itself, which this comparison
        // would let pass, has already been refused by floats().
        if (std::any_of(variance.begin(), variance.end(), [](float v) { return v < 0.0f; }))
            fail(QStringLiteral("%1batch_norm.running_var holds a negative variance")
                     .arg(QString::fromStdString(prefix)));
        weights.depthwiseBias.resize(std::size_t(width));
        for (int channel = 0; channel < width; ++channel) {
            const float scale
                = gamma[std::size_t(channel)] / std::sqrt(variance[std::size_t(channel)] + kBatchNormEpsilon);
            // Reorders from [channel, tap] to [tap, channel] while scaling. With kernel 9 and
            // width 1024, tap 1 of channel 2 is read at 2 · 9 + 1 = 19 and written at 1 · 1024 + 2
            // = 1026.
            for (int tap = 0; tap < kernel; ++tap)
                taps[std::size_t(tap) * width + channel] = stored[std::size_t(channel) * kernel + tap] * scale;
            // With γ = 2 and variance 4 the scale is about 1, so b = 0.5, mean = 0.1 and β = 0.2
            // give 0.4 · 1 + 0.2 = 0.6.
            weights.depthwiseBias[std::size_t(channel)]
                = (bias[std::size_t(channel)] - mean[std::size_t(channel)]) * scale + beta[std::size_t(channel)];
        }
        weights.depthwise = std::move(taps);
    }

    // Every matrix is laid out for our own kernels: int8 panels, float32 panels of 8 for the products
    // of one row, wide panels for those of many rows where the CPU has AVX-512 (elsewhere the matrix
    // library's products read plain rows).
    void prepare(WhisperMatrix& matrix, ParakeetProducts products) const
    {
        // The one-row case is tested first, so the decoder's matrices stay float32 even when the
        // model is loaded as int8. If no branch applies, the matrix keeps its plain rows.
        if (products == ParakeetProducts::fewRows)
            whisperPackPanels(matrix);
        else if (m_model.m_precision == WhisperPrecision::int8)
            whisperQuantizeRows(matrix);
        else if (whisperHasAvx512())
            whisperPackWidePanels(matrix);
    }

    const ParakeetArchive& m_archive;
    const ParakeetCheckpoint& m_checkpoint;
    ParakeetModel& m_model;
};

namespace {

// One piece per line of a SentencePiece .vocab ("piece<TAB>score").
std::vector<QString> parakeetPieces(std::span<const std::byte> vocabulary)
{
    // The order of the lines sets the token ids. Empty lines, such as the one after the last
    // newline, take no id, or every later piece would shift.
    std::vector<QString> pieces;
    const QByteArray text(reinterpret_cast<const char*>(vocabulary.data()), qsizetype(vocabulary.size()));
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype tab = line.indexOf('\t');
        // Only the text before the first tab is kept; a line without a tab is a piece as a whole.
        pieces.push_back(QString::fromUtf8(tab < 0 ? line : line.left(tab)));
    }
    return pieces;
}

} // namespace

std::shared_ptr<const ParakeetModel> ParakeetModel::load(const QString& path, WhisperPrecision precision)
{
    // The constructor is private, so make_shared cannot reach it. The pointer is to a mutable
    // model here and becomes const on return.
    std::shared_ptr<ParakeetModel> model(new ParakeetModel);
    model->m_path = path;
    model->m_precision = precision;
    const ParakeetArchive archive(path);
    model->m_config = ParakeetConfig::parse(archive.require("model_config.yaml"), path);
    const auto vocabulary = archive.member(model->m_config.tokenizerVocabulary);
    if (vocabulary.empty())
        archive.fail(QStringLiteral("it has no tokenizer vocabulary %1")
                         .arg(QString::fromStdString(model->m_config.tokenizerVocabulary)));
    model->m_pieces = parakeetPieces(vocabulary);
    // Token ids index the pieces directly and the blank's id is the vocabulary size, so a
    // different count would give wrong text or read past the end.
    if (int(model->m_pieces.size()) != model->m_config.vocabularySize)
        archive.fail(QStringLiteral("its tokenizer has %1 pieces, its decoder %2")
                         .arg(model->m_pieces.size())
                         .arg(model->m_config.vocabularySize));
    // The callback refers to the archive, which is declared earlier and so destroyed later than
    // the checkpoint.
    const ParakeetCheckpoint checkpoint(
        archive.require("model_weights.ckpt"), [&archive](const QString& what) { archive.fail(what); });
    ParakeetModelLoader(archive, checkpoint, *model).load();
    // Laying the weights out freed a copy of each: the heap gives those pages back.
    malloc_trim(0);
    return model;
}
