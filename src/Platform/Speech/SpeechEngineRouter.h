#pragma once

#include "Platform/Speech/Parakeet/ParakeetEngine.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "Platform/Speech/Whisper/WhisperEngine.h"

#include <atomic>

// The program's speech engine: Whisper model names go to our Whisper inference, the Parakeet names
// to our Parakeet inference when their folder is installed, every other name to PocketSphinx, which
// also stands in for a model that is not installed (when allowed), so that dictation works before
// any neural model is there.
class SpeechEngineRouter final : public SpeechEngine
{
public:
    enum class Fallback { pocketSphinx, none };

    explicit SpeechEngineRouter(
        Fallback fallback = Fallback::pocketSphinx, WhisperPrecision precision = WhisperPrecision::int8);

    // With Fallback::none a missing Whisper model throws SpeechModelNotInstalledError.
    QString downloadModel(const QString& modelName, const QString& downloadBase = {}) override;
    // Whisper loads the folders that hold a Whisper model, Parakeet those that hold a Parakeet model
    // (its errors pass through: the transcriber then runs Whisper), PocketSphinx the others and
    // (unless Fallback::none) stands in for a Whisper model that is present but unusable: one that
    // does not load, or does not hear a known recording (ModelHealthCheck).
    std::shared_ptr<SpeechRecognizer> loadRecognizer(
        const QString& modelFolder, const QString& modelName, ComputeUnits units) override;
    // The installed Parakeet models, then the Whisper ones, each the largest first.
    QStringList installedModels(const QString& downloadBase = {}) const override;
    // Whether the latest Whisper load refused a model that is there (damaged, foreign), so that
    // PocketSphinx stands in until the model is repaired. Read from any thread.
    bool modelNeedsRepair() const { return m_modelNeedsRepair; }

private:
    Fallback m_fallback;
    WhisperEngine m_whisper;
    ParakeetEngine m_parakeet;
    PocketSphinxEngine m_pocketSphinx;
    std::atomic<bool> m_modelNeedsRepair = false;
};
