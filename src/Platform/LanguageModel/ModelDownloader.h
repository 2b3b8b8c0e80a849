#pragma once

#include "Platform/LanguageModel/LanguageModelTypes.h"

#include <optional>

// The runtime's source of model files.
class ModelDownloader
{
public:
    virtual ~ModelDownloader() = default;

    // The local folder holding the repository's files that match the patterns; throws on failure.
    virtual QString download(const QString& repositoryId, const std::optional<QString>& revision,
        const QStringList& patterns, bool useLatest, const ProgressHandler& progress)
        = 0;
};
