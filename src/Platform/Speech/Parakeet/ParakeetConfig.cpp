/*
 * Turns a model's YAML settings into a ParakeetConfig and refuses a model that asks for something
 * the program does not compute. parse() loads the text, then reads the settings by dotted path
 * through ConfigReader, from the preprocessor to the tokenizer. Later checks use values read
 * earlier, such as the mel bins, the width and the vocabulary size, so the order matters. Each
 * refusal is thrown as a SpeechEngineError that names the archive.
 */
#include "Platform/Speech/Parakeet/ParakeetConfig.h"

#include "Platform/Speech/SpeechEngine.h"

#include <yaml-cpp/yaml.h>

#include <cmath>

namespace {

// Looks up settings by dotted path and reports problems. A null setting counts as absent in has()
// and value(); only node() tells the two apart.
class ConfigReader
{
public:
    ConfigReader(const YAML::Node& root, const QString& archive)
        : m_root(root)
        , m_archive(archive)
    {
    }

    // `what` continues the sentence after the file's name, as in “lacks encoder.d_model”.
    [[noreturn]] void fail(const QString& what) const
    {
        throw SpeechEngineError(
            QStringLiteral("the Parakeet model “%1” is unusable: its model_config.yaml %2").arg(m_archive, what));
    }

    YAML::Node node(const std::string& path) const
    {
        // Assigning to a yaml-cpp Node also redirects the node it refers to, so walking down
        // m_root itself would change the tree for later lookups. The clone takes that change
        // instead.
        YAML::Node node = YAML::Clone(m_root);
        std::size_t at = 0;
        while (at <= path.size()) {
            // Without a further dot, the key runs to the end of the path. For “encoder.n_heads”
            // the keys are “encoder” and “n_heads”, after which `at` is 16, past the size of 15,
            // and the loop ends.
            const std::size_t dot = std::min(path.find('.', at), path.size());
            const std::string key = path.substr(at, dot - at);
            if (!node.IsMap() || !node[key])
                return YAML::Node(YAML::NodeType::Undefined);
            node = node[key];
            at = dot + 1;
        }
        return node;
    }

    bool has(const std::string& path) const
    {
        const YAML::Node value = node(path);
        return value.IsDefined() && !value.IsNull();
    }

    template <typename T> T value(const std::string& path) const
    {
        const YAML::Node value = node(path);
        if (!value.IsDefined() || value.IsNull())
            fail(QStringLiteral("lacks %1").arg(QString::fromStdString(path)));
        try {
            return value.as<T>();
        } catch (const YAML::Exception&) {
            fail(QStringLiteral("has a %1 of the wrong kind").arg(QString::fromStdString(path)));
        }
    }

    // The fallback covers an absent or null setting; a value of the wrong kind still fails.
    template <typename T> T value(const std::string& path, T fallback) const
    {
        return has(path) ? value<T>(path) : fallback;
    }

    // The upper limits bound the sizes taken from the file, so that later products such as the
    // feed-forward width stay within an int.
    int count(const std::string& path, int largest) const
    {
        const int number = value<int>(path);
        if (number < 1 || number > largest)
            fail(QStringLiteral("has %1 %2, not 1 to %3").arg(QString::fromStdString(path)).arg(number).arg(largest));
        return number;
    }

    // Without a fallback the setting must be present. A fallback other than `expected` makes an
    // absent setting fail too.
    void require(const std::string& path, const std::string& expected, const std::string& fallback = {}) const
    {
        const std::string found = fallback.empty() ? value<std::string>(path) : value<std::string>(path, fallback);
        if (found != expected)
            fail(QStringLiteral("has %1 “%2”; this program computes only “%3”")
                     .arg(QString::fromStdString(path), QString::fromStdString(found),
                         QString::fromStdString(expected)));
    }

private:
    YAML::Node m_root;
    QString m_archive;
};

// “nemo:vocab.txt” becomes “vocab.txt”; a path without the prefix is returned unchanged.
std::string withoutNemoPrefix(std::string path)
{
    if (path.starts_with("nemo:"))
        path.erase(0, 5);
    return path;
}

} // namespace

// Each stage halves the count and rounds up: with three stages, 100 frames become 50, 25 and then
// 13.
int ParakeetConfig::subsampledFrames(int frames) const
{
    // Each stride-2 stage: ⌊(n + 2 − 3) / 2⌋ + 1.
    for (int stage = 0; stage < subsamplingLayers; ++stage)
        frames = (frames - 1) / 2 + 1;
    return frames;
}

ParakeetConfig ParakeetConfig::parse(std::span<const std::byte> yaml, const QString& archive)
{
    YAML::Node root;
    try {
        // Copied into a string with its length, because the bytes need not end in a null
        // character.
        root = YAML::Load(std::string(reinterpret_cast<const char*>(yaml.data()), yaml.size()));
    } catch (const YAML::Exception& error) {
        throw SpeechEngineError(
            QStringLiteral("the Parakeet model “%1” is unusable: its model_config.yaml is not YAML (%2)")
                .arg(archive, QString::fromStdString(error.what())));
    }
    const ConfigReader read(root, archive);
    if (!root.IsMap())
        read.fail(QStringLiteral("is not a mapping"));

    ParakeetConfig config;
    config.sampleRate = read.count("preprocessor.sample_rate", 192000);
    config.melBins = read.count("preprocessor.features", 512);
    // Seconds times the sample rate, rounded because the product may fall just short of a whole
    // number: 0.025 s at 16000 Hz is 400 samples.
    config.windowLength = int(std::lround(read.value<double>("preprocessor.window_size") * config.sampleRate));
    // NeMo's default: the power of two that holds the window.
    config.fftSize = 1;
    // A window of 400 gives 512. The loop stops at 8192, and a window longer than that is refused
    // below.
    while (config.fftSize < config.windowLength && config.fftSize < 8192)
        config.fftSize *= 2;
    if (read.has("preprocessor.n_fft"))
        config.fftSize = read.count("preprocessor.n_fft", 8192);
    config.hopLength = int(std::lround(read.value<double>("preprocessor.window_stride") * config.sampleRate));
    // A power of 2 shares no bit with its predecessor: 512 & 511 is 0, while 400 & 399 is not.
    if ((config.fftSize & (config.fftSize - 1)) != 0)
        read.fail(QStringLiteral("has an FFT size that is not a power of 2"));
    if (config.windowLength < 1 || config.windowLength > config.fftSize || config.hopLength < 1)
        read.fail(QStringLiteral("has a window that does not fit its FFT"));
    read.require("preprocessor.window", "hann", "hann");
    read.require("preprocessor.normalize", "per_feature", "per_feature");
    if (read.value<int>("preprocessor.frame_splicing", 1) != 1)
        read.fail(QStringLiteral("splices frames"));
    if (!read.value<bool>("preprocessor.log", true))
        read.fail(QStringLiteral("asks for features without the log"));
    if (read.value<double>("preprocessor.mag_power", 2.0) != 2.0)
        read.fail(QStringLiteral("asks for a magnitude power other than 2"));
    read.require("preprocessor.log_zero_guard_type", "add", "add");
    config.logGuard = float(read.value<double>("preprocessor.log_zero_guard_value", std::ldexp(1.0, -24)));
    // NeMo's default when the setting is absent; null turns it off.
    const YAML::Node preemphasis = read.node("preprocessor.preemph");
    // Reads the node directly because has() would treat null like an absent setting, and here the
    // two mean different values.
    config.preemphasis = !preemphasis.IsDefined() ? 0.97f
        : preemphasis.IsNull()                    ? 0.0f
                                                  : float(read.value<double>("preprocessor.preemph"));
    if (read.has("preprocessor.mel_norm"))
        read.require("preprocessor.mel_norm", "slaney");

    if (read.value<int>("encoder.feat_in") != config.melBins)
        read.fail(QStringLiteral("has an encoder input that is not its mel bins"));
    config.layers = read.count("encoder.n_layers", 64);
    config.width = read.count("encoder.d_model", 4096);
    config.heads = read.count("encoder.n_heads", 64);
    // The width is split evenly among the heads: 1024 over 8 gives 128 for each.
    if (config.width % config.heads != 0)
        read.fail(QStringLiteral("has a width that is not a multiple of its heads"));
    config.feedForwardWidth = config.width * read.count("encoder.ff_expansion_factor", 16);
    config.convolutionKernel = read.count("encoder.conv_kernel_size", 63);
    // An odd kernel has a middle, so equal padding on both sides keeps the number of frames.
    if (config.convolutionKernel % 2 == 0)
        read.fail(QStringLiteral("has an even convolution kernel"));
    read.require("encoder.subsampling", "dw_striding");
    const int factor = read.count("encoder.subsampling_factor", 64);
    config.subsamplingLayers = 0;
    // Finds the largest power of 2 within the factor. A factor of 8 gives 3 stages; 6 stops at 2,
    // and as 1 << 2 is 4, it is refused below. A factor of 1 gives no stage.
    while ((2 << config.subsamplingLayers) <= factor)
        ++config.subsamplingLayers;
    if ((1 << config.subsamplingLayers) != factor)
        read.fail(QStringLiteral("has a subsampling factor that is not a power of 2"));
    config.subsamplingChannels = read.count("encoder.subsampling_conv_channels", 4096);
    if (read.value<bool>("encoder.causal_downsampling", false))
        read.fail(QStringLiteral("asks for causal subsampling"));
    read.require("encoder.self_attention_model", "rel_pos");
    // −1 on both sides leaves the attention unlimited, and so does an absent setting.
    if (read.has("encoder.att_context_size")) {
        const auto context = read.value<std::vector<int>>("encoder.att_context_size");
        if (context.size() != 2 || context[0] != -1 || context[1] != -1)
            read.fail(QStringLiteral("limits the attention context"));
    }
    read.require("encoder.conv_norm_type", "batch_norm", "batch_norm");
    if (!read.value<bool>("encoder.untie_biases", true))
        read.fail(QStringLiteral("ties the position biases across layers"));
    config.useBias = read.value<bool>("encoder.use_bias", true);
    config.scaleInput = read.value<bool>("encoder.xscaling", true);

    config.vocabularySize = read.count("decoder.vocab_size", 65536);
    if (!read.value<bool>("decoder.blank_as_pad", true))
        read.fail(QStringLiteral("does not use the blank as padding"));
    config.predictionWidth = read.count("decoder.prednet.pred_hidden", 8192);
    config.predictionLayers = read.count("decoder.prednet.pred_rnn_layers", 16);
    config.jointWidth = read.count("joint.jointnet.joint_hidden", 8192);
    read.require("joint.jointnet.activation", "relu", "relu");
    if (read.value<int>("joint.num_classes") != config.vocabularySize)
        read.fail(QStringLiteral("has a joint whose classes are not the decoder's vocabulary"));
    // The fallback differs from what is required, so a config that does not name its model type is
    // refused as well.
    read.require("decoding.model_type", "tdt", "rnnt");
    config.durations = read.value<std::vector<int>>("decoding.durations");
    if (config.durations.empty() || config.durations.size() > 64
        || std::any_of(config.durations.begin(), config.durations.end(), [](int d) { return d < 0 || d > 64; }))
        read.fail(QStringLiteral("has durations that are not a short list of small counts"));
    // The joint has one extra output per duration. The durations are not empty here, so an absent
    // count, read as 0, is refused.
    if (read.value<int>("joint.num_extra_outputs", 0) != int(config.durations.size()))
        read.fail(QStringLiteral("has a joint whose extra outputs are not its durations"));
    config.maxSymbolsPerStep = read.value<int>("decoding.greedy.max_symbols", 10);
    if (config.maxSymbolsPerStep < 1)
        read.fail(QStringLiteral("allows no symbol per step"));

    if (read.has("aux_ctc.decoder.num_classes")) {
        // CTC adds a blank to the classes: 1024 become 1025. Without this section ctcClasses keeps
        // its initial value.
        config.ctcClasses = read.count("aux_ctc.decoder.num_classes", 65536) + 1;
        if (read.value<int>("aux_ctc.decoder.feat_in") != config.width)
            read.fail(QStringLiteral("has a CTC head whose input is not the encoder's width"));
    }

    const std::string vocabulary = read.value<std::string>("tokenizer.spe_tokenizer_vocab", "");
    // tokenizer.vocab_path is read, and required, only when the first setting gives no path.
    config.tokenizerVocabulary
        = withoutNemoPrefix(vocabulary.empty() ? read.value<std::string>("tokenizer.vocab_path") : vocabulary);
    return config;
}
