/*
 * Builds one model from a folder: the JSON settings first, then the weights, then a check that the
 * front end's settings agree with the dimensions found. The loader derives those dimensions from
 * tensor shapes and head counts, bounds them, and only then reads the weights against them, so
 * that a mismatch ends in an exception. A weight matrix becomes float32 rows, is checked for
 * finite values, and is last put into the layout its products read. Weight tensors are released
 * from the file one by one as they are converted.
 */
#include "Platform/Speech/Whisper/WhisperModel.h"

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"
#include "Platform/Speech/Whisper/WhisperModelFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The largest of each dimension across the Whisper family (large: 1280 wide, 20 heads, 32 layers a
// side, 128 mel bins; every size: 1500 audio and 448 text positions, at most 51866 tokens). A file
// beyond them is damaged, and its counts must not size the session's buffers.
constexpr std::int64_t kWhisperMaxMelBins = 128, kWhisperMaxWidth = 1280, kWhisperMaxHeads = 20, kWhisperMaxLayers = 32,
                       kWhisperMaxAudioPositions = 1500, kWhisperMaxTextPositions = 448, kWhisperMaxVocabulary = 51866;

// How a matrix is multiplied: by many rows at a time (the encoder's, and the cross-attention keys and
// values of every position), or by the few rows of a decoder step.
enum class WhisperProducts { manyRows, fewRows };

} // namespace

// Turns the variables of one model.bin into the model's compute-ready buffers, checking every shape.
class WhisperModelLoader
{
public:
    WhisperModelLoader(WhisperModelFile& file, WhisperModel& model)
        : m_file(file)
        , m_model(model)
    {
    }

    // Fills the model in place, dimensions before weights, since the expected shapes below are
    // computed from `d`. A failure throws midway and leaves the model partly filled, so the caller
    // must drop it, as `WhisperModel::load` does by letting its pointer go.
    void load()
    {
        // The name is compared only from binary version 2 on; older files go straight to the
        // revision and shape checks.
        if (m_file.binaryVersion() >= 2 && m_file.specName() != QLatin1String("WhisperSpec"))
            fail(QStringLiteral("it holds a “%1”, not a Whisper model").arg(m_file.specName()));
        if (m_file.specRevision() > 3)
            fail(QStringLiteral("its Whisper revision %1 is newer than this program reads").arg(m_file.specRevision()));

        auto& d = m_model.m_dimensions;
        // conv1 alone gives both the width and the mel bins. The same width is then demanded of
        // the encoder and the decoder, so they cannot disagree.
        const auto& conv1 = m_file.require("encoder/conv1/weight");
        if (conv1.shape.size() != 3 || conv1.shape[2] != 3)
            fail(QStringLiteral("encoder/conv1/weight is not [width, mels, 3]"));
        d.width = dimension("the width", conv1.shape[0], kWhisperMaxWidth);
        d.melBins = dimension("the mel bins", conv1.shape[1], kWhisperMaxMelBins);
        d.audioPositions = dimension(
            "the audio positions", rowsOf("encoder/position_encodings/encodings"), kWhisperMaxAudioPositions);
        d.textPositions
            = dimension("the text positions", rowsOf("decoder/position_encodings/encodings"), kWhisperMaxTextPositions);
        d.vocabularySize = dimension("the vocabulary", rowsOf("decoder/embeddings/weight"), kWhisperMaxVocabulary);
        d.audioLayers = dimension("the encoder layers", countLayers("encoder"), kWhisperMaxLayers);
        d.textLayers = dimension("the decoder layers", countLayers("decoder"), kWhisperMaxLayers);
        d.audioHeads = headsOf("encoder");
        d.textHeads = headsOf("decoder");
        // `headsOf` has already refused counts below 1, so neither remainder divides by zero. A
        // width of 512 with 8 heads passes, at 64 floats a head; with 7 heads it would leave 1
        // over and fail.
        if (d.width % d.audioHeads != 0 || d.width % d.textHeads != 0)
            fail(QStringLiteral("its width %1 is not a multiple of its heads").arg(d.width));

        const int w = d.width;
        constexpr auto many = WhisperProducts::manyRows;
        constexpr auto few = WhisperProducts::fewRows;
        // The convolutions are loaded as matrices with the three taps folded into the columns.
        // They go through `matrix` and `prepare` separately, rather than `linear`, because conv2
        // must be reordered in between: the reordering indexes plain float32 rows, which `prepare`
        // may replace with panels.
        m_model.m_conv1 = matrix("encoder/conv1", w, d.melBins * 3);
        m_model.m_conv2 = matrix("encoder/conv2", w, w * 3);
        reorderConvolutionTaps(m_model.m_conv2, w);
        prepare(m_model.m_conv1, WhisperProducts::manyRows);
        prepare(m_model.m_conv2, WhisperProducts::manyRows);
        m_model.m_audioPositionTable = floats("encoder/position_encodings/encodings", {d.audioPositions, w});
        for (int layer = 0; layer < d.audioLayers; ++layer) {
            const std::string prefix = "encoder/layer_" + std::to_string(layer);
            WhisperEncoderLayer weights;
            weights.attentionNorm = norm(prefix + "/self_attention/layer_norm", w);
            weights.queryKeyValue = linear(prefix + "/self_attention/linear_0", 3 * w, w, many);
            weights.attentionOut = linear(prefix + "/self_attention/linear_1", w, w, many);
            weights.feedForwardNorm = norm(prefix + "/ffn/layer_norm", w);
            weights.feedForwardIn = linear(prefix + "/ffn/linear_0", 4 * w, w, many);
            weights.feedForwardOut = linear(prefix + "/ffn/linear_1", w, 4 * w, many);
            m_model.m_encoderLayers.push_back(std::move(weights));
        }
        m_model.m_encoderNorm = norm("encoder/layer_norm", w);

        // Loaded without looking for a bias. As the projection to logits it has one row per token,
        // but it is applied to the few positions of a decoder step, hence `few`.
        m_model.m_tokenEmbedding = linear("decoder/embeddings", d.vocabularySize, w, few, false);
        m_model.m_textPositionTable = floats("decoder/position_encodings/encodings", {d.textPositions, w});
        for (int layer = 0; layer < d.textLayers; ++layer) {
            const std::string prefix = "decoder/layer_" + std::to_string(layer);
            WhisperDecoderLayer weights;
            weights.selfAttentionNorm = norm(prefix + "/self_attention/layer_norm", w);
            weights.selfQueryKeyValue = linear(prefix + "/self_attention/linear_0", 3 * w, w, few);
            weights.selfAttentionOut = linear(prefix + "/self_attention/linear_1", w, w, few);
            weights.crossAttentionNorm = norm(prefix + "/attention/layer_norm", w);
            weights.crossQuery = linear(prefix + "/attention/linear_0", w, w, few);
            // The one decoder matrix prepared for many rows: it runs over all the encoder's output
            // positions, while the others see only the positions being decoded.
            weights.crossKeyValue = linear(prefix + "/attention/linear_1", 2 * w, w, many);
            weights.crossAttentionOut = linear(prefix + "/attention/linear_2", w, w, few);
            weights.feedForwardNorm = norm(prefix + "/ffn/layer_norm", w);
            weights.feedForwardIn = linear(prefix + "/ffn/linear_0", 4 * w, w, few);
            weights.feedForwardOut = linear(prefix + "/ffn/linear_1", w, 4 * w, few);
            m_model.m_decoderLayers.push_back(std::move(weights));
        }
        m_model.m_decoderNorm = norm("decoder/layer_norm", w);
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw SpeechEngineError(
            QStringLiteral("the Whisper model in “%1” is unusable: %2").arg(m_model.m_folder, what));
    }

    // Checks the 64-bit count before narrowing it, so the cast cannot lose anything and later
    // products such as `4 * w` stay far within an int.
    int dimension(const char* what, std::int64_t value, std::int64_t largest) const
    {
        if (value < 1 || value > largest)
            fail(QStringLiteral("%1 is %2, not 1 to %3 as in a Whisper model")
                     .arg(QLatin1String(what))
                     .arg(value)
                     .arg(largest));
        return static_cast<int>(value);
    }

    // Reads only the shape and leaves the tensor in the file; its column count is checked later,
    // when `floats` or `matrix` loads it against the width.
    std::int64_t rowsOf(const std::string& name) const
    {
        const auto& tensor = m_file.require(name);
        if (tensor.shape.size() != 2)
            fail(QStringLiteral("%1 is not a matrix").arg(QString::fromStdString(name)));
        return tensor.shape[0];
    }

    // Counts consecutive layers from 0 by probing one weight that each layer has, and stops at the
    // first gap. The `<=` lets the count reach 33, one past the limit, so that `dimension` refuses
    // an oversized file instead of its extra layers being silently dropped. No layers at all gives
    // 0, which is refused too.
    int countLayers(const std::string& side) const
    {
        int layers = 0;
        while (layers <= kWhisperMaxLayers
            && m_file.find(side + "/layer_" + std::to_string(layers) + "/ffn/linear_0/weight"))
            ++layers;
        return layers;
    }

    int headsOf(const std::string& side) const
    {
        const auto* scalar = m_file.find(side + "/num_heads");
        if (!scalar || !scalar->shape.empty())
            fail(QStringLiteral("%1/num_heads is missing or not a scalar").arg(QString::fromStdString(side)));
        // The range test below is a negated conjunction so that NaN, which fails both comparisons,
        // is refused as well. A fraction such as 7.5 is within range but differs from its floor.
        const float heads = scalar->toFloats().front();
        // Compared as a float: a damaged count must not reach an integer conversion.
        if (!(heads >= 1.0f && heads <= float(kWhisperMaxHeads)) || heads != std::floor(heads))
            fail(QStringLiteral("%1/num_heads is %2, not 1 to %3 as in a Whisper model")
                     .arg(QString::fromStdString(side))
                     .arg(double(heads))
                     .arg(kWhisperMaxHeads));
        return static_cast<int>(heads);
    }

    // The variable's floats, its shape exactly `shape` (a scalar or a vector where a matrix belongs is
    // refused) and every value finite.
    std::vector<float> floats(const std::string& name, const std::vector<std::int64_t>& shape)
    {
        const auto& tensor = m_file.require(name);
        if (tensor.shape != shape)
            fail(QStringLiteral("%1 has the wrong shape").arg(QString::fromStdString(name)));
        // The values are taken out before the release, and `tensor`, which refers into the file,
        // is not touched afterwards.
        auto values = tensor.toFloats();
        m_file.release(name);
        requireFinite(name, values);
        return values;
    }

    void requireFinite(const std::string& name, const std::vector<float>& values) const
    {
        if (!std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); }))
            fail(QStringLiteral("%1 holds a value that is not a finite number").arg(QString::fromStdString(name)));
    }

    WhisperLayerNorm norm(const std::string& prefix, int width)
    {
        return {floats(prefix + "/gamma", {width}), floats(prefix + "/beta", {width})};
    }

    // A matrix [rows, columns]; an int8 file's rows are widened with their scales, so that both
    // precisions start from the same float32 rows.
    WhisperMatrix matrix(const std::string& prefix, int rows, int columns, bool withBias = true)
    {
        WhisperMatrix result;
        result.rows = rows;
        result.columns = columns;
        const std::string weightName = prefix + "/weight";
        const auto& weight = m_file.require(weightName);
        // Only the first dimension and the total size must match, so the trailing dimensions are
        // flattened into columns: a kernel [512, 512, 3] is accepted as 512 rows of 1536. The
        // product is formed in 64 bits so that it cannot overflow an int.
        if (weight.shape.size() < 2 || weight.shape.front() != rows
            || weight.elements() != std::int64_t(rows) * columns)
            fail(QStringLiteral("%1 has the wrong shape").arg(QString::fromStdString(weightName)));
        result.values = weight.toFloats();
        if (weight.type == WhisperDataType::int8) {
            const auto scales = floats(weightName + "_scale", {rows});
            if (!std::all_of(scales.begin(), scales.end(), [](float scale) { return scale > 0.0f; }))
                fail(QStringLiteral("%1_scale holds a scale that is not positive")
                         .arg(QString::fromStdString(weightName)));
            // A stored weight is the real one times its row's scale, so dividing restores it: 64
            // with a scale of 128 becomes 0.5. The check above keeps zero and negative scales out
            // of the division.
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column)
                    result.values[std::size_t(row) * columns + column] /= scales[row];
        }
        m_file.release(weightName);
        // Checked after the division, not before, so that a tiny scale that drives a quotient to
        // infinity is caught as well.
        requireFinite(weightName, result.values);
        // A missing bias is not an error: the vector stays empty. One that is present must have
        // exactly one value per row.
        if (withBias && m_file.find(prefix + "/bias"))
            result.bias = floats(prefix + "/bias", {rows});
        return result;
    }

    WhisperMatrix linear(
        const std::string& prefix, int rows, int columns, WhisperProducts products, bool withBias = true)
    {
        auto result = matrix(prefix, rows, columns, withBias);
        prepare(result, products);
        return result;
    }

    // int8 matrices are all in panels for our own kernels; float32 ones only where the products
    // have few rows, the matrix library's products of many rows reading plain rows.
    void prepare(WhisperMatrix& matrix, WhisperProducts products) const
    {
        // The precision asked for decides here, not the type stored in the file: an int8 file
        // loaded as float32 keeps its widened rows, and a float file loaded as int8 is quantized.
        // With float32 and many rows neither branch runs, and the rows stay as they are.
        if (m_model.m_precision == WhisperPrecision::int8)
            whisperQuantizeRows(matrix);
        else if (products == WhisperProducts::fewRows)
            whisperPackPanels(matrix);
    }

    // [out, in, 3] → [out, 3, in], so that the convolution's input columns are whole frames.
    static void reorderConvolutionTaps(WhisperMatrix& matrix, int inputs)
    {
        // Goes through a second buffer because source and target positions overlap. With 512
        // inputs, row 0's weight for input 2 and tap 1 moves from column 2 · 3 + 1 = 7 to column 1
        // · 512 + 2 = 514.
        std::vector<float> reordered(matrix.values.size());
        for (int row = 0; row < matrix.rows; ++row)
            for (int input = 0; input < inputs; ++input)
                for (int tap = 0; tap < 3; ++tap)
                    reordered[(std::size_t(row) * 3 + tap) * inputs + input]
                        = matrix.values[(std::size_t(row) * inputs + input) * 3 + tap];
        matrix.values = std::move(reordered);
    }

    // Both are borrowed, so the file and the model must outlive the loader; `WhisperModel::load`
    // uses it as a temporary within one statement.
    WhisperModelFile& m_file;
    WhisperModel& m_model;
};

namespace {

// A key that is absent or not an array gives an empty list, and an entry that is not an integer
// becomes 0.
std::vector<int> whisperConfigIds(const QJsonObject& config, const QString& key)
{
    std::vector<int> ids;
    for (const auto& value : config.value(key).toArray())
        ids.push_back(value.toInt());
    return ids;
}

// The front end the conversion was made for, when its folder says: a model of other features than
// ours (16 kHz, 400-point frames 160 apart, as many mel bins as conv1 takes) would hear noise.
void whisperCheckPreprocessor(const QString& path, const WhisperDimensions& dimensions)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const auto document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        throw SpeechEngineError(QStringLiteral("“%1” is not a JSON object").arg(path));
    const QJsonObject config = document.object();
    const std::pair<const char*, int> expected[] {
        {"feature_size", dimensions.melBins}, {"sampling_rate", 16000}, {"hop_length", 160}, {"n_fft", 400}};
    for (const auto& [key, value] : expected) {
        const QJsonValue given = config.value(QLatin1String(key));
        // A key left out is accepted. One that is not a number reads as -1, which equals none of
        // the positive expected values, so it is refused and reported as “no number”. Comparing as
        // doubles keeps a value such as 160.5 from being cut down to a match.
        if (!given.isUndefined() && given.toDouble(-1) != double(value))
            throw SpeechEngineError(
                QStringLiteral("“%1” gives %2 %3, where this model and front end take %4")
                    .arg(path, QLatin1String(key),
                        given.isDouble() ? QString::number(given.toDouble()) : QStringLiteral("no number"))
                    .arg(value));
    }
}

} // namespace

std::shared_ptr<const WhisperModel> WhisperModel::load(const QString& folder, WhisperPrecision precision)
{
    // The constructor is private, so `std::make_shared` could not call it. The pointer stays
    // non-const while the model is being filled and becomes one to const on return.
    std::shared_ptr<WhisperModel> model(new WhisperModel);
    // Both are set before the loader runs, because it reads them from the model: the folder for
    // its error messages, the precision to choose each matrix's layout.
    model->m_folder = folder;
    model->m_precision = precision;
    const QDir directory(folder);

    QFile configFile(directory.filePath(QStringLiteral("config.json")));
    // A config.json that cannot be opened is skipped, leaving the id lists and alignment heads
    // empty; one that opens but does not parse to an object stops the load.
    if (configFile.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const auto document = QJsonDocument::fromJson(configFile.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            throw SpeechEngineError(QStringLiteral("the Whisper model's config.json in “%1” is not a JSON object: %2")
                                        .arg(folder, error.errorString()));
        const auto config = document.object();
        // Entries that do not have exactly two items are skipped, and the others keep their order.
        for (const auto& pair : config.value(QStringLiteral("alignment_heads")).toArray()) {
            const auto items = pair.toArray();
            if (items.size() == 2)
                model->m_alignmentHeads.emplace_back(items.at(0).toInt(), items.at(1).toInt());
        }
        model->m_suppressIds = whisperConfigIds(config, QStringLiteral("suppress_ids"));
        model->m_suppressIdsBegin = whisperConfigIds(config, QStringLiteral("suppress_ids_begin"));
        model->m_languageIds = whisperConfigIds(config, QStringLiteral("lang_ids"));
    }

    auto file = WhisperModelFile::read(directory.filePath(QStringLiteral("model.bin")));
    WhisperModelLoader(file, *model).load();
    // Must follow the loader, since the mel bins it compares with are known only once conv1's
    // shape has been read.
    whisperCheckPreprocessor(directory.filePath(QStringLiteral("preprocessor_config.json")), model->m_dimensions);
    return model;
}
