#pragma once

#include "Platform/ModelHub/HubDownload.h"
#include "Platform/ModelHub/RepositoryId.h"

#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <stop_token>

class HttpClient;

// Downloads model snapshots from the model hub into a local cache, one folder per repository
// and commit ("models--owner--name/snapshots/<commit>"), through HubDownload: digests, resume,
// free space and the access token as for the speech models. Files already there are not
// fetched again. Downloaded files are stored as data, never made executable. Call from a worker.
class ModelHubClient
{
public:
    using Progress = std::function<void(double fraction)>;
    // Why no download may start now (the settings, a metered connection); nothing when one may.
    using DownloadRefusal = std::function<std::optional<QString>()>;

    static QUrl defaultEndpoint() { return QUrl(QStringLiteral("https://huggingface.co")); }
    // $XDG_CACHE_HOME/mirvane/models.
    static QString defaultCacheFolder();

    explicit ModelHubClient(const HttpClient& http, QString cacheFolder = defaultCacheFolder(),
        QUrl endpoint = defaultEndpoint(), DownloadRefusal refusal = {}, HubDownload::AccessToken accessToken = {});

    const QString& cacheFolder() const { return m_cacheFolder; }

    // The local folder of the revision's files that match any of the patterns ("*" and "?"
    // wildcards; no patterns means every file). While downloads are refused, only a snapshot
    // already here is given, without asking the hub. Throws ModelHubError.
    QString snapshot(const RepositoryId& repository, const QString& revision, const QStringList& patterns,
        const Progress& progress = {}, std::stop_token stop = {}) const;

    // Whether a file name from a listing is a plain relative path inside the snapshot.
    static bool isSafeRelativePath(const QString& path);
    static bool matches(const QString& path, const QStringList& patterns);

private:
    std::optional<QString> localSnapshot(
        const QString& repositoryFolder, const QString& revision, const QStringList& patterns) const;

    const HttpClient& m_http;
    QString m_cacheFolder;
    QUrl m_endpoint;
    DownloadRefusal m_refusal;
    HubDownload::AccessToken m_accessToken;
};
