#pragma once

#include "Platform/ModelHub/RepositoryId.h"

#include <QStringList>
#include <QUrl>

#include <functional>
#include <stop_token>

class HttpClient;

// Downloads model snapshots from the model hub into a local cache, one folder per repository
// and commit ("models--owner--name/snapshots/<commit>"). Files already there are not fetched
// again. Downloaded files are stored as data, never made executable. Call from a worker.
class ModelHubClient
{
public:
    using Progress = std::function<void(double fraction)>;

    static QUrl defaultEndpoint() { return QUrl(QStringLiteral("https://huggingface.co")); }
    // $XDG_CACHE_HOME/mirvane/models.
    static QString defaultCacheFolder();

    explicit ModelHubClient(
        const HttpClient& http, QString cacheFolder = defaultCacheFolder(), QUrl endpoint = defaultEndpoint());

    const QString& cacheFolder() const { return m_cacheFolder; }

    // The local folder of the revision's files that match any of the patterns ("*" and "?"
    // wildcards; no patterns means every file), with at most `maxConcurrent` downloads at a
    // time. Throws ModelHubError.
    QString snapshot(const RepositoryId& repository, const QString& revision, const QStringList& patterns,
        int maxConcurrent, const Progress& progress = {}, std::stop_token stop = {}) const;

    // Whether a file name from a listing is a plain relative path inside the snapshot.
    static bool isSafeRelativePath(const QString& path);
    static bool matches(const QString& path, const QStringList& patterns);

private:
    QByteArray fetch(const QUrl& url, std::stop_token stop) const;

    const HttpClient& m_http;
    QString m_cacheFolder;
    QUrl m_endpoint;
};
