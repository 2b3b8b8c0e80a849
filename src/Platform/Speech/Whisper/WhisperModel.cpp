#include "Platform/Speech/Whisper/WhisperModel.h"

#include "Platform/Speech/SpeechEngine.h"

std::shared_ptr<const WhisperModel> WhisperModel::load(const QString& folder, WhisperPrecision)
{
    throw SpeechEngineError(QStringLiteral("the Whisper model in “%1” can't be loaded yet").arg(folder));
}
