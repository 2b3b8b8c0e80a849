/*
 * Turns the choice of engine into text and back, with Parakeet for text that names no engine.
 */
#include "Engine/Transcription/MainTranscriptionModel.h"

QString toString(MainTranscriptionModel model)
{
    switch (model) {
    case MainTranscriptionModel::parakeet:
        return QStringLiteral("parakeet");
    case MainTranscriptionModel::whisper:
        return QStringLiteral("whisper");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<MainTranscriptionModel> mainTranscriptionModelFromString(const QString& text)
{
    // Compares with toString, so both directions share one spelling; case counts, and "Whisper"
    // matches nothing.
    for (const auto model : {MainTranscriptionModel::parakeet, MainTranscriptionModel::whisper}) {
        if (text == toString(model))
            return model;
    }
    return std::nullopt;
}

MainTranscriptionModel mainTranscriptionModel(const std::optional<QString>& text)
{
    return text ? mainTranscriptionModelFromString(*text).value_or(MainTranscriptionModel::parakeet)
                : MainTranscriptionModel::parakeet;
}
