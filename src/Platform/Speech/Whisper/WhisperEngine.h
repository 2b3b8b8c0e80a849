#pragma once

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperDecodingOptions.h"
#include "Platform/Speech/Whisper/WhisperModel.h"

// The speech engine over our own Whisper inference. A model name ("openai_whisper-base") is the
// name of its folder (model.bin, config.json, the vocabulary and tokenizer.json) in the download
// base or in the engine's cache, where the shipped models are seeded. A missing model is reported as
// not installed, with the conversion whose files it takes (WhisperModelCatalog).
class WhisperEngine final : public SpeechEngine
{
public:
    // int8 by default: the primary recognizer is to run 8-bit weights, and they keep base's
    // resident memory near half of float32's for the same word errors within a word or two
    // (bench_whisper). float32 stays selectable here and in the router.
    explicit WhisperEngine(WhisperPrecision precision = WhisperPrecision::int8, WhisperDecodingOptions options = {});

    // Whether the name is one of a Whisper model ("openai_whisper-…", "distil-whisper_…").
    static bool knowsModel(const QString& modelName);
    // Whether the folder holds a model file of this engine.
    static bool holdsModel(const QString& folder);

    // Throws SpeechModelNotInstalledError when neither place holds the model, SpeechEngineError
    // for a name that is not a Whisper model's.
    QString downloadModel(const QString& modelName, const QString& downloadBase = {}) override;
    std::shared_ptr<SpeechRecognizer> loadRecognizer(
        const QString& modelFolder, const QString& modelName, ComputeUnits units) override;
    // The folders named like a Whisper model that hold a model file and a vocabulary (a bare
    // model file cannot be decoded), the largest model file first; each name once.
    QStringList installedModels(const QString& downloadBase = {}) const override;

private:
    WhisperPrecision m_precision;
    WhisperDecodingOptions m_options;
};
