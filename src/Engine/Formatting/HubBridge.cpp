/*
 * Parses the repository name and hands the whole download to the hub client, together with the
 * stop token of the task that is running the call. The client is held by reference, so it must
 * outlive the bridge.
 */
#include "Engine/Formatting/HubBridge.h"

#include "Platform/Foundation/Task.h"
#include "Platform/ModelHub/ModelHubClient.h"

HubBridge::HubBridge(const ModelHubClient& upstream)
    : m_upstream(upstream)
{
}

QString HubBridge::download(const QString& repositoryId, const std::optional<QString>& revision,
    const QStringList& patterns, bool, const ProgressHandler& progress)
{
    const std::optional<RepositoryId> repository = RepositoryId::parse(repositoryId);
    if (!repository)
        throw LanguageModelError(QStringLiteral("invalid repository identifier: %1").arg(repositoryId));
    // A cancelled load (its owner is going away) stops the downloads too.
    return m_upstream.snapshot(
        *repository, revision.value_or(QStringLiteral("main")), patterns, progress, CurrentTask::stopToken());
}
