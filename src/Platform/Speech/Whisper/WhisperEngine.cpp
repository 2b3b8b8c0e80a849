/*
 * Finds Whisper model folders by name, lists the installed ones and turns a folder into a
 * recognizer. A name must pass knowsModel before downloadModel joins it to a path, and the
 * download base is searched ahead of the engine's cache. A folder that downloadModel returns holds
 * the model file loadRecognizer asks for. Despite its name, downloadModel only looks on disk and
 * throws when neither place has the model.
 */
#include "Platform/Speech/Whisper/WhisperEngine.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Speech/SpeechModelNotInstalledError.h"
#include "Platform/Speech/Whisper/WhisperModelCatalog.h"
#include "Platform/Speech/Whisper/WhisperRecognizer.h"
#include "Platform/Speech/Whisper/WhisperTokenizer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>

namespace {

const QString kWhisperModelFile = QStringLiteral("model.bin");

// The name becomes a folder name: it must not lead anywhere else.
bool isBareWhisperModelName(const QString& name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\'));
}

bool holdsWhisperVocabulary(const QString& folder)
{
    return QFileInfo(folder + QStringLiteral("/vocabulary.json")).isFile()
        || QFileInfo(folder + QStringLiteral("/vocabulary.txt")).isFile();
}

} // namespace

WhisperEngine::WhisperEngine(WhisperPrecision precision, WhisperDecodingOptions options)
    : m_precision(precision)
    , m_options(std::move(options))
{
}

bool WhisperEngine::knowsModel(const QString& modelName)
{
    // Only the shape of the name is tested, not whether such a model exists: "openai_whisper-x"
    // passes, "openai_whisper-/x" fails on the slash.
    return isBareWhisperModelName(modelName)
        && (modelName.startsWith(QLatin1String("openai_whisper-"))
            || modelName.startsWith(QLatin1String("distil-whisper_")));
}

bool WhisperEngine::holdsModel(const QString& folder)
{
    return QFileInfo(folder + QLatin1Char('/') + kWhisperModelFile).isFile();
}

QString WhisperEngine::downloadModel(const QString& modelName, const QString& downloadBase)
{
    if (!knowsModel(modelName))
        throw SpeechEngineError(QStringLiteral("unknown speech model “%1”").arg(modelName));
    // Search order, and also the list the error message shows. An empty base is left out, since
    // joining it would give "/name" at the file system root.
    QStringList places;
    if (!downloadBase.isEmpty())
        places.append(downloadBase + QLatin1Char('/') + modelName);
    places.append(cacheRoot() + QLatin1Char('/') + modelName);
    for (const QString& folder : places) {
        if (holdsModel(folder))
            return folder;
    }
    const auto repository = WhisperModelCatalog::repository(modelName);
    throw SpeechModelNotInstalledError(
        QStringLiteral("the Whisper model “%1”%2 is not installed (looked in %3)")
            .arg(modelName, repository ? QStringLiteral(" (the files of %1)").arg(*repository) : QString(),
                places.join(QStringLiteral(", "))));
}

std::shared_ptr<SpeechRecognizer> WhisperEngine::loadRecognizer(
    const QString& modelFolder, const QString& modelName, ComputeUnits units)
{
    // Tested before loading, so that a wrong folder is reported by its path.
    if (!holdsModel(modelFolder))
        throw SpeechEngineError(QStringLiteral("no Whisper model in “%1”").arg(modelFolder));
    auto model = WhisperModel::load(modelFolder, m_precision);
    auto tokenizer = std::make_shared<const WhisperTokenizer>(WhisperTokenizer::load(modelFolder));
    mlog(QStringLiteral("speech engine: Whisper runs '%1' from %2 (%3); compute units %4 accepted, decoding on the CPU")
             .arg(modelName, modelFolder,
                 m_precision == WhisperPrecision::int8 ? QStringLiteral("int8") : QStringLiteral("float32"),
                 toString(units)));
    return std::make_shared<WhisperRecognizer>(std::move(model), std::move(tokenizer), m_options);
}

QStringList WhisperEngine::installedModels(const QString& downloadBase) const
{
    // Keyed by name, which keeps each model once and the names in sorted order.
    std::map<QString, qint64> sizes;
    for (const QString& base : {downloadBase, cacheRoot()}) {
        if (base.isEmpty())
            continue;
        for (const QString& name : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString folder = base + QLatin1Char('/') + name;
            // A name is recorded only after its folder passes, so an incomplete folder in the
            // download base does not hide a complete one in the cache. When both are complete the
            // download base wins, as in downloadModel.
            if (!knowsModel(name) || sizes.contains(name) || !holdsModel(folder) || !holdsWhisperVocabulary(folder))
                continue;
            sizes[name] = QFileInfo(folder + QLatin1Char('/') + kWhisperModelFile).size();
        }
    }
    QStringList names;
    for (const auto& entry : sizes)
        names.append(entry.first);
    // Stable, so models of equal size stay in the name order the map gave them.
    std::stable_sort(
        names.begin(), names.end(), [&](const QString& a, const QString& b) { return sizes[a] > sizes[b]; });
    return names;
}
