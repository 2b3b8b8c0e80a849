#pragma once

#include <QString>

class ModelDownloads;
class SpeechEngine;

// The one download folder of the Whisper engine, shared by the Whisper transcriber and the
// second ear so that a model fetched by one is found by the other.
namespace WhisperModelStore {

// Application Support/mirvane/whisper-models, created with its parents on first use (a
// failure is left for the engine to report when it writes there). Fixed for the process.
QString downloadBase();

// `requested` when its weights are installed, or when none are (the engine then reports it or
// stands in for it); otherwise the largest installed model, which the log names, while
// `downloads` (when given) fetches the requested one.
QString installedModelFor(
    const SpeechEngine& engine, const QString& requested, const QString& base, ModelDownloads* downloads = nullptr);

} // namespace WhisperModelStore
