#pragma once

#include "Platform/ModelHub/RepositoryId.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <stop_token>

class HttpClient;
struct HttpRequest;
struct HttpResponse;

// One file of a repository revision as the hub lists it, with the digest the hub keeps of it:
// the SHA-256 of a large (LFS) file, the git blob id (SHA-1) of any other.
struct HubFile
{
    QString path;
    qint64 size = 0;
    QByteArray sha256;
    QByteArray gitBlobId;
};

struct HubListing
{
    QString commit;
    QList<HubFile> files;

    qint64 totalBytes() const;
};

struct DownloadProgress
{
    qint64 doneBytes = 0;
    qint64 totalBytes = 0;
    // Over the last few seconds; 0 before anything came.
    double bytesPerSecond = 0.0;
    std::optional<double> secondsLeft;
};

struct HubDownloadLimits
{
    // A transfer under 1 KiB/s for this long is given up.
    double stallSeconds = 30.0;
    // A "429 Too Many Requests" asking for a longer wait ends the download.
    double longestRetryAfterSeconds = 60.0;
    // Tries of one file that bring no byte, before a cut ends the download.
    int attempts = 5;
};

// Downloads a repository's files from the hub into a model folder the way a user can trust:
// the listing's sizes and digests first, the free space checked before the first byte, every
// file fetched through its redirects into a staging folder beside the target, a cut resumed
// where it broke (HTTP Range), every file checked against the hub's digest, and the staging
// folder moved into place only when whole, so that no half-written model is ever under the
// target's name. A failure leaves what was verified in the staging folder for the next
// attempt to resume. Blocking; call from a worker.
class HubDownload
{
public:
    using Limits = HubDownloadLimits;
    using Progress = std::function<void(const DownloadProgress&)>;
    // The bytes that may still be written in a folder.
    using FreeSpace = std::function<qint64(const QString& folder)>;
    // The user's access token for gated repositories, read at each request; empty for none.
    using AccessToken = std::function<QByteArray()>;

    // MIRVANE_HUB_ENDPOINT, else HF_ENDPOINT, else the public hub.
    static QUrl endpointFrom(const std::optional<QString>& mirvaneEndpoint, const std::optional<QString>& hubEndpoint);
    static qint64 freeSpaceOnDisk(const QString& folder);
    // Where a download into `target` gathers its files.
    static QString stagingFolder(const QString& target);
    // Whether a token can go into an Authorization header as it is (the hub's tokens are
    // letters, digits and a few marks; nothing that could end the header).
    static bool isUsableToken(const QByteArray& token);

    HubDownload(const HttpClient& http, QUrl endpoint, Limits limits = {}, FreeSpace freeSpace = freeSpaceOnDisk,
        AccessToken accessToken = {});

    // The files of the revision ("main" or a commit). Throws ModelHubError.
    HubListing listing(const RepositoryId& repository, const QString& revision, std::stop_token stop = {}) const;

    // Fills `target` with the revision's files that match any of `patterns` ("*", "?"), each
    // verified; an existing target is replaced only once the new copy is whole, and a file it
    // already holds with the listed digest is kept rather than fetched again. Writes the
    // digests into the folder's ".files" record. Throws ModelHubError (cancelled too).
    void download(const RepositoryId& repository, const HubListing& listing, const QStringList& patterns,
        const QString& target, const Progress& progress = {}, std::stop_token stop = {}) const;

private:
    struct Transfer;

    // Only the hub's own host is sent the token: never a host a redirect leads to.
    void authorize(HttpRequest& request) const;
    QString refusal(const RepositoryId& repository, const HttpResponse& response) const;
    QByteArray fetchSmall(const QUrl& url, const RepositoryId& repository, std::stop_token stop) const;
    void fetchFile(const RepositoryId& repository, const QString& commit, const HubFile& file, const QString& path,
        Transfer& transfer, std::stop_token stop) const;

    const HttpClient& m_http;
    QUrl m_endpoint;
    Limits m_limits;
    FreeSpace m_freeSpace;
    AccessToken m_accessToken;
};
