/*
 * Settles which Whisper model to load from the weights on disk and where those weights live. The
 * caller gets the folder first and passes it back in as `base`; the answer is a model name, and
 * nothing is loaded here. A missing model may be requested from the downloads along the way.
 */
#include "Engine/Transcription/WhisperModelStore.h"

#include "Engine/Transcription/ModelDownloads.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperEngine.h"

#include <QDir>

namespace WhisperModelStore {

QString downloadBase()
{
    // A function-local static is initialized once, even when several threads arrive together, so
    // each caller gets the same path.
    static const QString folder = [] {
        const QString path = Paths::applicationSupport() + QStringLiteral("/whisper-models");
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

QString installedModelFor(
    const SpeechEngine& engine, const QString& requested, const QString& base, ModelDownloads* downloads)
{
    QStringList installed = engine.installedModels(base);
    // Dropping the names the engine does not know keeps the order of the rest, which front() below
    // relies on to be the largest.
    installed.removeIf([](const QString& name) { return !WhisperEngine::knowsModel(name); });
    if (installed.isEmpty() || installed.contains(requested))
        return requested;
    // Only a name the catalog lists is requested; whatever the request answers, the same model is
    // returned and only the log line differs.
    if (downloads && ModelCatalog::find(requested) && !downloads->request(requested)) {
        const ModelDownloads::Status status = downloads->status();
        mlog(QStringLiteral("Whisper model '%1' is not here yet%2; '%3', the largest here, hears the dictations "
                            "until it is")
                 .arg(requested,
                     status.model == requested && status.phase == ModelDownloads::Phase::downloading
                         ? QStringLiteral(": it is downloading")
                         : QString(),
                     installed.front()));
        return installed.front();
    }
    mlog(QStringLiteral("Whisper model '%1' is not installed; loading '%2', the largest installed, instead")
             .arg(requested, installed.front()));
    return installed.front();
}

} // namespace WhisperModelStore
