/*
 * Holds the table of speech models that can be fetched, and tells where each belongs on disk and
 * whether it is there. The whisper and parakeet helpers build the entries, filling in the kind,
 * file patterns and size in bytes. find() looks a model up by name, folderFor() picks the base
 * folder by kind, and isPresent() looks for the kind's model file there and in the engine's cache.
 */
#include "Engine/Transcription/ModelCatalog.h"

#include "Engine/Transcription/WhisperModelStore.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperModelCatalog.h"

#include <QDir>
#include <QFileInfo>

namespace ModelCatalog {

namespace {

// The files faster-whisper takes from a CTranslate2 conversion.
const QStringList whisperFiles {QStringLiteral("config.json"), QStringLiteral("preprocessor_config.json"),
    QStringLiteral("model.bin"), QStringLiteral("tokenizer.json"), QStringLiteral("vocabulary.*")};
const QStringList nemoFiles {QStringLiteral("*.nemo")};
const QString manyLanguages = QStringLiteral("99 languages");
const QString english = QStringLiteral("English");

// The repository is the one the engine runs the name from.
ModelEntry whisper(const char* name, const char* title, qint64 megabytes, QString languages)
{
    const QString modelName = QString::fromLatin1(name);
    // Both results are dereferenced unchecked, so a name added to the table must have a repository
    // in WhisperModelCatalog that RepositoryId can parse. Megabytes are decimal: 145 becomes
    // 145,000,000 bytes.
    return ModelEntry {modelName, QString::fromLatin1(title), ModelEntry::Kind::whisper,
        *RepositoryId::parse(*WhisperModelCatalog::repository(modelName)), whisperFiles, megabytes * 1'000'000,
        std::move(languages)};
}

ModelEntry parakeet(const char* name, const char* title, const char* repository, qint64 megabytes, QString languages)
{
    return ModelEntry {QString::fromLatin1(name), QString::fromLatin1(title), ModelEntry::Kind::parakeet,
        *RepositoryId::parse(QString::fromLatin1(repository)), nemoFiles, megabytes * 1'000'000, std::move(languages)};
}

} // namespace

const QList<ModelEntry>& entries()
{
    // Built on the first call and kept until the program ends, so pointers from find() stay valid.
    // It reads this file's global strings, so it must not be called while another file's globals
    // are being initialized.
    static const QList<ModelEntry> all {
        whisper("openai_whisper-base", "Whisper base", 145, manyLanguages),
        whisper("openai_whisper-small", "Whisper small", 484, manyLanguages),
        whisper("openai_whisper-medium", "Whisper medium", 1530, manyLanguages),
        whisper("openai_whisper-large-v3", "Whisper large-v3", 3090, manyLanguages),
        whisper("openai_whisper-large-v3-v20240930", "Whisper large-v3 turbo", 1620, manyLanguages),
        whisper("distil-whisper_distil-large-v3", "Distil-Whisper large-v3", 1510, english),
        // The same model as distil-large-v3: its "turbo" is a conversion for Apple's chips.
        whisper("distil-whisper_distil-large-v3_turbo", "Distil-Whisper large-v3 turbo", 1510, english),
        parakeet("parakeet-tdt-0.6b-v2", "Parakeet v2", "nvidia/parakeet-tdt-0.6b-v2", 2470, english),
        parakeet("parakeet-tdt-0.6b-v3", "Parakeet v3", "nvidia/parakeet-tdt-0.6b-v3", 2510,
            QStringLiteral("25 European languages")),
        parakeet("parakeet-tdt_ctc-110m", "Parakeet 110M", "nvidia/parakeet-tdt_ctc-110m", 459, english),
    };
    return all;
}

// The name must match exactly, case included; null when no entry has it.
const ModelEntry* find(const QString& name)
{
    for (const ModelEntry& entry : entries()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

QString folderFor(const ModelEntry& entry)
{
    const QString base
        = entry.kind == ModelEntry::Kind::whisper ? WhisperModelStore::downloadBase() : SpeechEngine::cacheRoot();
    // Nothing is created here; the folder may not exist yet.
    return base + QLatin1Char('/') + entry.name;
}

bool isPresent(const ModelEntry& entry)
{
    // The shipped models are seeded into the engine's cache.
    for (const QString& folder : {folderFor(entry), SpeechEngine::cacheRoot() + QLatin1Char('/') + entry.name}) {
        const QDir dir(folder);
        // For Whisper model.bin must be a regular file; for Parakeet one file ending in .nemo is
        // enough, whatever its name. A missing folder lists as empty and so counts as absent. For
        // Parakeet both folders of the loop are the same.
        if (entry.kind == ModelEntry::Kind::whisper ? QFileInfo(folder + QStringLiteral("/model.bin")).isFile()
                                                    : !dir.entryList({QStringLiteral("*.nemo")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

} // namespace ModelCatalog
