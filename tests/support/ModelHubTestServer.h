#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <memory>

class QThread;

// Plays the model hub on 127.0.0.1: the revision listing with sizes and digests
// ("/api/models/<repo>/revision/<rev>?blobs=true"), "resolve" with a redirect of large files to
// a content address, Range and ETag, and one fault at a time. It also answers as an HTTP proxy
// for any host, as the hub.
class ModelHubTestServer
{
public:
    static constexpr const char* commit = "0123456789abcdef0123456789abcdef01234567";

    enum class Fault {
        none,
        // The first answer of the file breaks off halfway; later ones are whole.
        cutOnce,
        // The first answer breaks off halfway, and the hub is gone after it (connections close
        // unanswered).
        cutThenGone,
        // The file served differs from what the listing says of it.
        wrongDigest,
        // The repository is unknown.
        notFound,
        // The repository is gated: 401 without the access token (see setAccessToken), on the
        // listing and "resolve"; the content addresses need none, as their links are signed.
        gated,
        // The first request of the file answers 429 with "Retry-After: 1".
        rateLimitedBriefly,
        // Every request of the file answers 429 with "Retry-After: 3600".
        rateLimitedLong,
        // The file comes at one byte a second.
        trickle,
    };

    struct Request
    {
        QByteArray path;
        QByteArray range;
        QByteArray host;
        QByteArray authorization;
        // Sent to the server as a proxy: the request line named the whole address.
        bool viaProxy = false;
    };

    ModelHubTestServer();
    ~ModelHubTestServer();

    // Files of at least 1 KiB, and every "*.bin", are large (LFS) files.
    void addRepository(const QString& repository, const QMap<QString, QByteArray>& files);
    // The fault hits requests of `file` ("" for every file, and the listing for notFound/gated).
    void setFault(Fault fault, const QString& file = {});

    // The token a gated repository lets in ("Authorization: Bearer <token>").
    void setAccessToken(const QByteArray& token);
    // Large files redirect to this host name (the server's own port) instead of a path on the
    // same host, as the hub's content host differs from the hub's.
    void setContentHost(const QString& host);

    // Answers of `file` wait until release().
    void hold(const QString& file);
    void release();

    QUrl baseUrl() const;
    QList<Request> requests() const;

private:
    struct Worker;
    std::unique_ptr<QThread> m_thread;
    Worker* m_worker = nullptr;
    quint16 m_port = 0;
};
