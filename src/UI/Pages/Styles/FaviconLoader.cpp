/*
 * Looks for a host's icon in memory, then in a folder on disk, then on the network, and remembers
 * failures too. icon() and finish() run on the main thread and keep the outcome tables; fetch()
 * runs in a task, does the blocking work there and reads nothing but m_services. Its result goes
 * through the main queue to finish(), which records it and then calls the callbacks that gathered
 * in m_inflight.
 */
#include "UI/Pages/Styles/FaviconLoader.h"

#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Http/HttpClient.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QSaveFile>

namespace {

// The public service that answers /ip3/<host>.ico with a site's icon.
const QString publicServiceHost = QStringLiteral("icons.duckduckgo.com");

// Plain ASCII ranges, since QChar::isLetter would also take letters such as ü; an international
// name passes in its xn-- form.
bool isLabelCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

// Decodes an image from bytes of at most the loader's limit; none when they are no image.
std::optional<QImage> decodedImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A tiny file may claim a huge picture; icons are small.
    reader.setAllocationLimit(16);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

FaviconLoader::FaviconLoader(Services services)
    : m_services(std::move(services))
{
}

FaviconLoader::~FaviconLoader()
{
    // The callback bound in icon() captures this, so the guard is revoked before the tables
    // finish() writes to are destroyed.
    m_guard.revoke();
}

QList<QUrl> FaviconLoader::publicCandidates(const QString& host)
{
    // The host goes in unescaped, so it has to pass isValidHost() first, as it does in icon().
    return {QUrl(QStringLiteral("https://") + host + QStringLiteral("/favicon.ico")),
        QUrl(QStringLiteral("https://") + publicServiceHost + QStringLiteral("/ip3/") + host + QStringLiteral(".ico"))};
}

bool FaviconLoader::isValidHost(const QString& host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    // split() keeps empty parts, so "a..b" and "example.com." give an empty label and fail below,
    // while "localhost" fails for having one label.
    const QStringList labels = host.split(QLatin1Char('.'));
    if (labels.size() < 2)
        return false;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-'))
            || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            if (!isLabelCharacter(c))
                return false;
        }
    }
    bool numericTop = true;
    for (const QChar c : labels.last())
        numericTop = numericTop && c.isDigit();
    return !numericTop;
}

QString FaviconLoader::defaultCacheFolder()
{
    return Paths::cache() + QStringLiteral("/favicons");
}

std::optional<QImage> FaviconLoader::cached(const QString& host) const
{
    const auto found = m_cache.constFind(host);
    if (found == m_cache.constEnd())
        return std::nullopt;
    return *found;
}

void FaviconLoader::icon(const QString& host, Done done)
{
    if (const std::optional<QImage> image = cached(host)) {
        done(image);
        return;
    }
    if (m_misses.contains(host) || !isValidHost(host)) {
        m_misses.insert(host);
        done(std::nullopt);
        return;
    }
    const auto running = m_inflight.find(host);
    if (running != m_inflight.end()) {
        running->append(std::move(done));
        return;
    }
    // Entered before the task starts, so a further call for this host joins the list instead of
    // starting a second load.
    m_inflight.insert(host, {std::move(done)});
    MainQueue& mainQueue = m_services.mainQueue;
    auto finished = m_guard.bind([this, host](const std::optional<QImage>& image) { finish(host, image); });
    Task<void>::start(m_services.tasks, [this, host, &mainQueue, finished]() mutable {
        // The loader outlives its scope's tasks: the composition root ends them first.
        const std::optional<QImage> image = fetch(host);
        mainQueue.post([finished, image]() mutable { finished(image); });
    });
}

std::optional<QImage> FaviconLoader::fetch(const QString& host) const
{
    const QString file = cacheFile(host);
    QFile stored(file);
    // A missing file has size 0 and leads on to the network, as does a stored file that is too
    // large or does not decode.
    if (stored.size() > 0 && stored.size() <= maxBodyBytes && stored.open(QIODevice::ReadOnly)) {
        if (std::optional<QImage> image = decodedImage(stored.readAll()))
            return image;
    }
    for (const QUrl& url : m_services.candidates(host)) {
        if (!url.isValid())
            continue;
        HttpRequest request;
        request.url = url;
        request.timeoutSeconds = timeoutSeconds;
        request.maxBodyBytes = maxBodyBytes;
        const HttpResult result = m_services.http.send(request, CurrentTask::stopToken());
        if (!result.ok() || result.response.status != 200 || result.response.body.size() < minimumBodyBytes)
            continue;
        std::optional<QImage> image = decodedImage(result.response.body);
        if (!image)
            continue;
        QDir().mkpath(m_services.cacheFolder);
        // QSaveFile replaces the target on commit, so a failed write leaves no half-made icon. The
        // image is returned whether or not it was saved.
        QSaveFile save(file);
        if (save.open(QIODevice::WriteOnly) && image->save(&save, "PNG"))
            save.commit();
        return image;
    }
    return std::nullopt;
}

void FaviconLoader::finish(const QString& host, const std::optional<QImage>& image)
{
    if (image)
        m_cache.insert(host, *image);
    else
        m_misses.insert(host);
    // Taken out of the map before the calls, so a callback may call icon() again without changing
    // the list being walked; the outcome recorded above answers it.
    const QList<Done> waiting = m_inflight.take(host);
    for (const Done& done : waiting)
        done(image);
}

QString FaviconLoader::cacheFile(const QString& host) const
{
    // A valid host is a safe bare file name.
    return m_services.cacheFolder + QLatin1Char('/') + host + QStringLiteral(".png");
}
