#pragma once

#include <QString>

class SpeechEngine;

// The one download folder of the Whisper engine, shared by the Whisper transcriber and the
// second ear so that a model fetched by one is found by the other.
namespace WhisperModelStore {

// Application Support/mirvane/whisper-models, created with its parents on first use (a
// failure is left for the engine to report when it writes there). Fixed for the process.
QString downloadBase();

// `requested` when its weights are installed, or when no Whisper model's are (the engine then
// reports it or stands in for it); otherwise the largest installed Whisper model, which the log names.
QString installedModelFor(const SpeechEngine& engine, const QString& requested, const QString& base);

} // namespace WhisperModelStore
