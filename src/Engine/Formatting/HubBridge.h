#pragma once

#include "Platform/LanguageModel/ModelDownloader.h"

class ModelHubClient;

// The runtime's model downloader over the model-hub client: snapshots fetched one file at a
// time, "main" when no revision is given.
class HubBridge final : public ModelDownloader
{
public:
    explicit HubBridge(const ModelHubClient& upstream);

    // Throws LanguageModelError for an identifier that is not owner/name, before fetching
    // anything; the hub's errors pass unchanged. The use-latest flag is not used.
    QString download(const QString& repositoryId, const std::optional<QString>& revision, const QStringList& patterns,
        bool useLatest, const ProgressHandler& progress) override;

private:
    const ModelHubClient& m_upstream;
};
