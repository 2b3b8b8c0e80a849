/*
 * Finds Parakeet archives on disk and makes recognizers from them. A model is looked up by its
 * name as a folder under the download base, then under the cache root, and counts as present when
 * that folder holds a readable .nemo file. Looking up yields a folder, and loading searches that
 * folder again for the archive, so nothing is remembered between the calls.
 */
#include "Platform/Speech/Parakeet/ParakeetEngine.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Speech/Parakeet/ParakeetModel.h"
#include "Platform/Speech/Parakeet/ParakeetRecognizer.h"
#include "Platform/Speech/SpeechModelNotInstalledError.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>

ParakeetEngine::ParakeetEngine(WhisperPrecision precision)
    : m_precision(precision)
{
}

bool ParakeetEngine::knowsModel(const QString& modelName)
{
    return modelName == QLatin1String(englishModel) || modelName == QLatin1String(multilingualModel);
}

QString ParakeetEngine::folderFor(const QString& base, const QString& modelName)
{
    return base + QLatin1Char('/') + modelName;
}

QString ParakeetEngine::archiveIn(const QString& folder)
{
    // Sorting by name makes the choice the same on each call when there are several archives. A
    // folder that does not exist lists nothing and so gives the empty result.
    const QStringList archives
        = QDir(folder).entryList({QStringLiteral("*.nemo")}, QDir::Files | QDir::Readable, QDir::Name);
    return archives.isEmpty() ? QString() : QDir(folder).filePath(archives.front());
}

QString ParakeetEngine::downloadModel(const QString& modelName, const QString& downloadBase)
{
    if (!knowsModel(modelName))
        throw SpeechEngineError(QStringLiteral("unknown speech model “%1”").arg(modelName));
    // The order decides: a model in the caller's base is taken before one in the cache, and the
    // error lists the places in the same order.
    QStringList places;
    if (!downloadBase.isEmpty())
        places.append(folderFor(downloadBase, modelName));
    places.append(folderFor(cacheRoot(), modelName));
    for (const QString& folder : places) {
        if (holdsModel(folder))
            return folder;
    }
    throw SpeechModelNotInstalledError(QStringLiteral("the Parakeet model “%1” is not installed (looked in %2)")
                                           .arg(modelName, places.join(QStringLiteral(", "))));
}

std::shared_ptr<SpeechRecognizer> ParakeetEngine::loadRecognizer(
    const QString& modelFolder, const QString& modelName, ComputeUnits units)
{
    const QString archive = archiveIn(modelFolder);
    if (archive.isEmpty())
        throw SpeechEngineError(QStringLiteral("no Parakeet model in “%1”").arg(modelFolder));
    auto model = ParakeetModel::load(archive, m_precision);
    // The compute units only appear in this message; they are not passed on to the model or the
    // recognizer.
    mlog(
        QStringLiteral("speech engine: Parakeet runs '%1' from %2 (%3); compute units %4 accepted, decoding on the CPU")
            .arg(modelName, archive,
                m_precision == WhisperPrecision::int8 ? QStringLiteral("int8") : QStringLiteral("float32"),
                toString(units)));
    return std::make_shared<ParakeetRecognizer>(std::move(model));
}

QStringList ParakeetEngine::installedModels(const QString& downloadBase) const
{
    // Keyed by name, so a model found in both places is listed once, with the size from the
    // download base, which is visited first.
    std::map<QString, qint64> sizes;
    for (const QString& base : {downloadBase, cacheRoot()}) {
        if (base.isEmpty())
            continue;
        for (const QString& name : {QString::fromLatin1(englishModel), QString::fromLatin1(multilingualModel)}) {
            const QString archive = archiveIn(folderFor(base, name));
            if (!sizes.contains(name) && !archive.isEmpty())
                sizes[name] = QFileInfo(archive).size();
        }
    }
    QStringList names;
    for (const auto& entry : sizes)
        names.append(entry.first);
    // The names arrive in the map's alphabetical order, and the stable sort keeps that order for
    // archives of equal size.
    std::stable_sort(
        names.begin(), names.end(), [&](const QString& a, const QString& b) { return sizes[a] > sizes[b]; });
    return names;
}
