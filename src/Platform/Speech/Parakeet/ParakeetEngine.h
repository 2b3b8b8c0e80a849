#pragma once

#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperModel.h"

// The speech engine over our own Parakeet inference. A model name ("parakeet-tdt-0.6b-v2") is the
// name of its folder, which holds the model's .nemo archive as NVIDIA publishes it, in the download
// base or in the engine's cache (where the shipped models are seeded). No source to fetch a missing
// one from is known here, so a missing model is reported as not installed.
class ParakeetEngine final : public SpeechEngine
{
public:
    static constexpr const char* englishModel = "parakeet-tdt-0.6b-v2";
    static constexpr const char* multilingualModel = "parakeet-tdt-0.6b-v3";

    explicit ParakeetEngine(WhisperPrecision precision = WhisperPrecision::float32);

    // Whether the name is one of a Parakeet TDT model this engine runs.
    static bool knowsModel(const QString& modelName);
    // The folder a model of that name has in `base` (one place for the folder naming).
    static QString folderFor(const QString& base, const QString& modelName);
    // The .nemo archive in the folder (the first by name), or empty when it holds none.
    static QString archiveIn(const QString& folder);
    static bool holdsModel(const QString& folder) { return !archiveIn(folder).isEmpty(); }

    // Throws SpeechModelNotInstalledError when neither place holds the model, SpeechEngineError
    // for a name that is not a Parakeet model's.
    QString downloadModel(const QString& modelName, const QString& downloadBase = {}) override;
    // Throws SpeechEngineError naming the archive and what is wrong with it.
    std::shared_ptr<SpeechRecognizer> loadRecognizer(
        const QString& modelFolder, const QString& modelName, ComputeUnits units) override;
    // The known names whose folders hold an archive, the largest archive first; each name once.
    QStringList installedModels(const QString& downloadBase = {}) const override;

private:
    WhisperPrecision m_precision;
};
