/*
 * Fills in the Whisper models chosen in Settings where the variables leave them open, and times a
 * model on this computer. Choices pass through chosenWhisper, which accepts only names the catalog
 * lists as Whisper. measureSpeed() stores its seconds under a prefix plus the model's name, where
 * speed() reads them back.
 */
#include "Engine/Transcription/ModelChoice.h"

#include "Engine/Transcription/ModelCatalog.h"
#include "Engine/Transcription/TranscriptionSettingsKeys.h"
#include "Engine/Transcription/WhisperLanguage.h"
#include "Platform/AudioDevice/SampleRate.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/Health/ModelHealthCheck.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QElapsedTimer>

namespace ModelChoice {

namespace {

constexpr double kSpeechSeconds = 5.0;

std::optional<QString> chosenWhisper(const UserDefaults& defaults, const QString& key)
{
    // An unset key, an unknown name and a Parakeet name all end as no choice.
    const QString name = defaults.string(key).valueOr(QString());
    const ModelEntry* entry = ModelCatalog::find(name);
    return entry && entry->kind == ModelEntry::Kind::whisper ? std::optional(name) : std::nullopt;
}

} // namespace

RuntimeSettings applied(RuntimeSettings settings, const UserDefaults& defaults)
{
    // The engine and its model are set as a pair: one variable alone is enough to keep Settings
    // out of both. Setting only the model would leave the engine at its Parakeet default.
    if (!settings.mainModel && !settings.whisperModel) {
        if (const std::optional<QString> primary = chosenWhisper(defaults, TranscriptionSettingsKeys::primaryModel)) {
            settings.mainModel = QStringLiteral("whisper");
            settings.whisperModel = primary;
        }
    }
    if (!settings.secondEarModel)
        settings.secondEarModel = chosenWhisper(defaults, TranscriptionSettingsKeys::secondEarModel);
    return settings;
}

std::optional<double> speed(const UserDefaults& defaults, const QString& model)
{
    return defaults.number(TranscriptionSettingsKeys::modelSpeedPrefix + model).optional();
}

void measureSpeed(SpeechEngine& engine, UserDefaults& defaults, const QString& model)
{
    const ModelEntry* entry = ModelCatalog::find(model);
    if (!entry || entry->kind != ModelEntry::Kind::whisper)
        return;
    const std::vector<float>& recording = ModelHealthCheck::knownRecording();
    std::vector<float> speech;
    // Appends whole copies, then cuts: a 2 s recording grows to 6 s and is trimmed to 5 s. An
    // empty recording would never reach the length, so it skips the loop and the resize fills in
    // silence.
    while (!recording.empty() && double(speech.size()) < kSpeechSeconds * kSpeechSampleRate)
        speech.insert(speech.end(), recording.begin(), recording.end());
    speech.resize(size_t(kSpeechSeconds * kSpeechSampleRate));
    try {
        const std::shared_ptr<SpeechRecognizer> recognizer
            = engine.loadRecognizer(ModelCatalog::folderFor(*entry), model, ComputeUnits::cpuAndGpu);
        // Started after the load, so the stored time covers the decode alone.
        QElapsedTimer timer;
        timer.start();
        recognizer->decode(speech, kWhisperLanguage);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        defaults.setNumber(TranscriptionSettingsKeys::modelSpeedPrefix + model, seconds);
        mlog(QStringLiteral("⏱ model '%1': text about %2 s after you let go for 5 s of speech")
                 .arg(model)
                 .arg(seconds, 0, 'f', 1));
    } catch (const MirvaneError& error) {
        // A time stored by an earlier measurement stays as it was.
        mlog(QStringLiteral("model '%1' was not measured: %2").arg(model, error.description()));
    }
}

} // namespace ModelChoice
