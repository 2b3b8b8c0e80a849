#include "Engine/Transcription/WhisperModelStore.h"

#include "Platform/Foundation/Paths.h"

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

} // namespace WhisperModelStore
