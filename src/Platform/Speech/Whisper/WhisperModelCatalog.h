#pragma once

#include <QString>

#include <optional>
#include <span>

// The Whisper models by their user-facing names (MIRVANE_WHISPER_MODEL, MIRVANE_SECOND_EAR_MODEL,
// `mirvane eval models`), each with the model hub repository of the CTranslate2 conversion it runs
// from, the one faster-whisper downloads for it. A name's folder in the download base or the
// engine's cache holds that repository's files: model.bin, config.json, vocabulary.json (or .txt),
// tokenizer.json and preprocessor_config.json.
struct WhisperModelSource
{
    const char* name;
    const char* repository;
};

namespace WhisperModelCatalog {

// Every known name, smallest model first; names of the same weights share a repository.
std::span<const WhisperModelSource> sources();
// The repository `modelName` runs from; absent for a name the catalog lacks.
std::optional<QString> repository(const QString& modelName);

} // namespace WhisperModelCatalog
