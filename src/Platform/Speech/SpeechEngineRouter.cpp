/*
 * Picks an engine by model name and, when loading, also by what the folder holds. A download may
 * already have fallen back to PocketSphinx, so the name alone does not tell which model arrived.
 * The fallback setting decides whether a missing or unusable neural model is replaced or its error
 * rethrown, and a flag remembers the outcome of Whisper loads.
 */
#include "Platform/Speech/SpeechEngineRouter.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Speech/Health/ModelHealthCheck.h"
#include "Platform/Speech/SpeechModelNotInstalledError.h"

#include <QFileInfo>

SpeechEngineRouter::SpeechEngineRouter(Fallback fallback, WhisperPrecision precision)
    : m_fallback(fallback)
    , m_whisper(precision)
{
}

QString SpeechEngineRouter::downloadModel(const QString& modelName, const QString& downloadBase)
{
    if (ParakeetEngine::knowsModel(modelName)) {
        try {
            return m_parakeet.downloadModel(modelName, downloadBase);
        } catch (const SpeechModelNotInstalledError&) {
            // Only a model that is not installed leads to the fallback; other errors from the
            // download pass through.
            if (m_fallback == Fallback::none)
                throw;
            return m_pocketSphinx.downloadModel(modelName, downloadBase);
        }
    }
    // Names that neither neural engine knows go to PocketSphinx even with Fallback::none.
    if (!WhisperEngine::knowsModel(modelName))
        return m_pocketSphinx.downloadModel(modelName, downloadBase);
    try {
        return m_whisper.downloadModel(modelName, downloadBase);
    } catch (const SpeechModelNotInstalledError& error) {
        if (m_fallback == Fallback::none)
            throw;
        mlog(QStringLiteral("speech engine: PocketSphinx runs '%1', because %2").arg(modelName, error.description()));
        return m_pocketSphinx.downloadModel(modelName, downloadBase);
    }
}

std::shared_ptr<SpeechRecognizer> SpeechEngineRouter::loadRecognizer(
    const QString& modelFolder, const QString& modelName, ComputeUnits units)
{
    if (ParakeetEngine::knowsModel(modelName) && ParakeetEngine::holdsModel(modelFolder))
        return m_parakeet.loadRecognizer(modelFolder, modelName, units);
    if (WhisperEngine::knowsModel(modelName) && WhisperEngine::holdsModel(modelFolder)) {
        try {
            std::shared_ptr<SpeechRecognizer> recognizer = m_whisper.loadRecognizer(modelFolder, modelName, units);
            // Runs inside the try, so a model that loads but fails the check is handled like one
            // that does not load. The flag is cleared only after both succeed.
            ModelHealthCheck::requireHealthy(*recognizer, modelFolder);
            m_modelNeedsRepair = false;
            return recognizer;
        } catch (const SpeechEngineError& error) {
            // A model that is there but unusable (damaged, foreign, hearing garbage) stands aside
            // like a missing one.
            if (m_fallback == Fallback::none)
                throw;
            mlog(QStringLiteral(
                "⚠️ speech engine: the Whisper model '%1' needs repair, PocketSphinx runs instead: %2")
                     .arg(modelName, error.description()));
            m_modelNeedsRepair = true;
            // Its copy goes where the missing model's would: beside the Whisper folder.
            const QString base = QFileInfo(modelFolder).absolutePath();
            // For a model folder /models/base the copy is requested under /models. An error thrown
            // here leaves the function, since this handler does not catch its own exceptions.
            return m_pocketSphinx.loadRecognizer(m_pocketSphinx.downloadModel(modelName, base), modelName, units);
        }
    }
    // Parakeet names whose folder holds no Parakeet model also end here.
    mlog(QStringLiteral("speech engine: PocketSphinx runs '%1' from %2, which holds no Whisper model")
             .arg(modelName, modelFolder));
    return m_pocketSphinx.loadRecognizer(modelFolder, modelName, units);
}

QStringList SpeechEngineRouter::installedModels(const QString& downloadBase) const
{
    return m_parakeet.installedModels(downloadBase) + m_whisper.installedModels(downloadBase);
}
