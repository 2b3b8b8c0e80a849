#pragma once

#include <QString>

// The one download folder of the Whisper engine, shared by the Whisper transcriber and the
// second ear so that a model fetched by one is found by the other.
namespace WhisperModelStore {

// Application Support/mirvane/whisper-models, created with its parents on first use (a
// failure is left for the engine to report when it writes there). Fixed for the process.
QString downloadBase();

} // namespace WhisperModelStore
