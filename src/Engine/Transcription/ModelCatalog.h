#pragma once

#include "Platform/ModelHub/RepositoryId.h"

#include <QList>
#include <QStringList>

// The speech models Mirvane can fetch, by the names the settings and MIRVANE_* variables use,
// each with the model hub's repository that holds it as our engines read it: the CTranslate2
// conversion for a Whisper model, the NeMo checkpoint for a Parakeet one.
struct ModelEntry
{
    enum class Kind { whisper, parakeet };

    QString name;
    QString title;
    Kind kind = Kind::whisper;
    RepositoryId repository;
    QStringList patterns;
    // What the download weighs, as the hub lists it today (the listing itself decides).
    qint64 downloadBytes = 0;
    QString languages;
};

namespace ModelCatalog {

const QList<ModelEntry>& entries();
const ModelEntry* find(const QString& name);

// Where the model's folder goes: the Whisper model folder, or the engine's cache for Parakeet.
QString folderFor(const ModelEntry& entry);
// Whether the model's folder is there, whole (a download lands under that name only whole).
bool isPresent(const ModelEntry& entry);

} // namespace ModelCatalog
