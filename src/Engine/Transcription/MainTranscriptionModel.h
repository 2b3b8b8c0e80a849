#pragma once

#include <QString>

#include <optional>

// The engine that transcribes dictations. NOTE: the raw values are what MIRVANE_MAIN_MODEL
// names.
enum class MainTranscriptionModel {
    parakeet,
    whisper,
};

QString toString(MainTranscriptionModel model);
std::optional<MainTranscriptionModel> mainTranscriptionModelFromString(const QString& text);

// MIRVANE_MAIN_MODEL's text: exactly "whisper" chooses Whisper; anything else, or no variable,
// Parakeet.
MainTranscriptionModel mainTranscriptionModel(const std::optional<QString>& variable);
