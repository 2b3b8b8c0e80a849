#pragma once

#include "Platform/Foundation/LifetimeGuard.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class HttpClient;
class MainQueue;
class TaskScope;

// Fetches website favicons for the writing-style page and remembers each host's outcome for
// the run: at most one load per host at a time, and a host that failed is not asked again.
// Loaded icons are kept in a cache folder, which answers across runs without the network.
// Only a valid host name is ever put into an address; an answer counts only with status 200,
// a body of more than 100 bytes and at most maxBodyBytes, that decodes as an image.
// NOTE: main thread only; the loads run in the scope's tasks.
class FaviconLoader final
{
public:
    // The addresses to try for a host, in order.
    using Candidates = std::function<QList<QUrl>(const QString& host)>;
    using Done = std::function<void(const std::optional<QImage>&)>;

    struct Services
    {
        const HttpClient& http;
        TaskScope& tasks;
        MainQueue& mainQueue;
        // Where loaded icons are kept; created when missing.
        QString cacheFolder;
        Candidates candidates = publicCandidates;
    };

    explicit FaviconLoader(Services services);
    ~FaviconLoader();
    Q_DISABLE_COPY(FaviconLoader)

    static constexpr qint64 maxBodyBytes = 1024 * 1024;
    static constexpr qint64 minimumBodyBytes = 101;
    static constexpr double timeoutSeconds = 6;

    // The site's own /favicon.ico, then a public favicon service.
    static QList<QUrl> publicCandidates(const QString& host);
    // Letters, digits and hyphens in dot-separated labels of 1 to 63 characters, at least two
    // labels, at most 253 characters, a top-level label that is not all digits; nothing that
    // could change the address (no "@", "/", "?", ":", "#", spaces).
    static bool isValidHost(const QString& host);
    // $XDG_CACHE_HOME/mirvane/favicons.
    static QString defaultCacheFolder();

    std::optional<QImage> cached(const QString& host) const;
    bool isMiss(const QString& host) const { return m_misses.contains(host); }
    // Calls `done` with the host's favicon or none: at once when the outcome is known, else on
    // the main thread when the load ends. Every caller during a load gets the same result.
    void icon(const QString& host, Done done);

private:
    std::optional<QImage> fetch(const QString& host) const;
    void finish(const QString& host, const std::optional<QImage>& image);
    QString cacheFile(const QString& host) const;

    Services m_services;
    QHash<QString, QImage> m_cache;
    QSet<QString> m_misses;
    QHash<QString, QList<Done>> m_inflight;
    LifetimeGuard m_guard;
};
