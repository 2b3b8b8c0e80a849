/*
 * Fills a map with randomly weighted variables for one encoder layer and one decoder layer, and
 * turns it into file bytes on request. The constructor sets up the complete model; a test may then
 * change variables or aliases, and bytes() passes whatever they hold at that moment to a new
 * writer with its default version.
 */
#pragma once

#include "WhisperModelWriter.h"

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Every variable of a small Whisper model.bin of random weights, held by name so that a test can
// damage one before writing the file.
struct WhisperTinyModel
{
    struct Variable
    {
        std::vector<std::uint32_t> shape; // empty for a scalar
        std::vector<float> values;
    };

    // The map sorts by name, so the file order is alphabetical and not that of the calls below.
    std::map<std::string, Variable> variables;
    std::vector<std::pair<std::string, std::string>> aliases {
        {"decoder/projection/weight", "decoder/embeddings/weight"}};

    explicit WhisperTinyModel(std::uint32_t audioPositions = 30, std::uint32_t textPositions = 12)
    {
        // The width of 8 divides evenly between the two heads set at the end.
        constexpr std::uint32_t w = 8, mels = 4, vocabulary = 40;
        // The fixed seed repeats the weights from run to run. All variables draw from one
        // sequence, so a call added or moved changes the weights of those after it.
        std::mt19937 random(7);
        std::normal_distribution<float> normal(0.0f, 0.35f);
        auto add = [&](const std::string& name, std::vector<std::uint32_t> shape, float offset = 0.0f) {
            // Starting at 1 makes the product right for any rank; {8, 4, 3} gives 96 values. It
            // must be taken before the shape is moved away.
            std::size_t count = 1;
            for (const auto dimension : shape)
                count *= dimension;
            Variable variable {std::move(shape), std::vector<float>(count)};
            for (auto& value : variable.values)
                value = offset + normal(random);
            variables[name] = std::move(variable);
        };
        // Weights are stored by output row, so the bias needs one value per row.
        auto linear = [&](const std::string& name, std::uint32_t rows, std::uint32_t columns) {
            add(name + "/weight", {rows, columns});
            add(name + "/bias", {rows});
        };
        auto norm = [&](const std::string& name) {
            // Scales are drawn around 1 and shifts around 0, which keeps a normalised signal at
            // about its size.
            add(name + "/gamma", {w}, 1.0f);
            add(name + "/beta", {w});
        };
        add("encoder/conv1/weight", {w, mels, 3});
        add("encoder/conv1/bias", {w});
        add("encoder/conv2/weight", {w, w, 3});
        add("encoder/conv2/bias", {w});
        add("encoder/position_encodings/encodings", {audioPositions, w});
        norm("encoder/layer_0/self_attention/layer_norm");
        // Queries, keys and values share one matrix, hence three widths of output.
        linear("encoder/layer_0/self_attention/linear_0", 3 * w, w);
        linear("encoder/layer_0/self_attention/linear_1", w, w);
        norm("encoder/layer_0/ffn/layer_norm");
        linear("encoder/layer_0/ffn/linear_0", 4 * w, w);
        linear("encoder/layer_0/ffn/linear_1", w, 4 * w);
        norm("encoder/layer_norm");
        add("decoder/embeddings/weight", {vocabulary, w});
        add("decoder/position_encodings/encodings", {textPositions, w});
        norm("decoder/layer_0/self_attention/layer_norm");
        linear("decoder/layer_0/self_attention/linear_0", 3 * w, w);
        linear("decoder/layer_0/self_attention/linear_1", w, w);
        norm("decoder/layer_0/attention/layer_norm");
        linear("decoder/layer_0/attention/linear_0", w, w);
        // Attention to the encoder takes its queries from linear_0, so only keys and values are
        // packed together here.
        linear("decoder/layer_0/attention/linear_1", 2 * w, w);
        linear("decoder/layer_0/attention/linear_2", w, w);
        norm("decoder/layer_0/ffn/layer_norm");
        linear("decoder/layer_0/ffn/linear_0", 4 * w, w);
        linear("decoder/layer_0/ffn/linear_1", w, 4 * w);
        norm("decoder/layer_norm");
        // Set directly, so no random number is drawn. The empty shape marks a scalar, and the
        // count is stored as a float like the rest.
        variables["encoder/num_heads"] = {{}, {2.0f}};
        variables["decoder/num_heads"] = {{}, {2.0f}};
    }

    // The file, `cut` bytes short.
    QByteArray bytes(int cut = 0) const
    {
        WhisperModelWriter writer;
        for (const auto& [name, variable] : variables)
            writer.addFloats(name, variable.shape, variable.values);
        for (const auto& [alias, target] : aliases)
            writer.alias(alias, target);
        return writer.bytes(cut);
    }
};
