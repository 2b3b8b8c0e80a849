#pragma once

#include <QString>

#include <span>
#include <string>
#include <vector>

// What the network's code needs from a .nemo's model_config.yaml, checked to be a FastConformer TDT
// model of the kind this program computes (others are refused with the setting that differs).
struct ParakeetConfig
{
    // The log-mel front end.
    int sampleRate = 16000;
    int melBins = 128;
    int fftSize = 512;
    int windowLength = 400; // samples
    int hopLength = 160;
    float preemphasis = 0.97f; // 0: none
    float logGuard = 5.9604645e-08f; // added before the log (2^-24)

    // The FastConformer encoder.
    int layers = 24;
    int width = 1024; // d_model
    int heads = 8;
    int feedForwardWidth = 4096;
    int convolutionKernel = 9;
    int subsamplingLayers = 3; // stride-2 stages: 8× for 3
    int subsamplingChannels = 256;
    bool useBias = false;
    bool scaleInput = true; // xscaling: the subsampled input times √width

    // The TDT decoder: an LSTM prediction network and a joint network.
    int vocabularySize = 1024; // without the blank, which comes after the tokens
    int predictionWidth = 640;
    int predictionLayers = 2;
    int jointWidth = 640;
    std::vector<int> durations {0, 1, 2, 3, 4};
    int maxSymbolsPerStep = 10;

    // The auxiliary CTC head of a hybrid model (0 when there is none): its classes, blank included.
    int ctcClasses = 0;

    // The tokenizer's vocabulary file inside the archive (the "nemo:" prefix removed).
    std::string tokenizerVocabulary;

    int subsampledFrames(int frames) const;
    double secondsPerEncoderFrame() const { return double(hopLength << subsamplingLayers) / sampleRate; }

    // Throws SpeechEngineError through `fail`'s message for a configuration that is not YAML, lacks a
    // setting or names one this program does not compute.
    static ParakeetConfig parse(std::span<const std::byte> yaml, const QString& archive);
};
