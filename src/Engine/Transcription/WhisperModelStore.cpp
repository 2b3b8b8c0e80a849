#include "Engine/Transcription/WhisperModelStore.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperEngine.h"

#include <QDir>

namespace WhisperModelStore {

QString downloadBase()
{
    static const QString folder = [] {
        const QString path = Paths::applicationSupport() + QStringLiteral("/whisper-models");
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

QString installedModelFor(const SpeechEngine& engine, const QString& requested, const QString& base)
{
    QStringList installed = engine.installedModels(base);
    installed.removeIf([](const QString& name) { return !WhisperEngine::knowsModel(name); });
    if (installed.isEmpty() || installed.contains(requested))
        return requested;
    mlog(QStringLiteral("Whisper model '%1' is not installed; loading '%2', the largest installed, instead")
             .arg(requested, installed.front()));
    return installed.front();
}

} // namespace WhisperModelStore
