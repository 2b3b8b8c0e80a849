#include "Platform/ModelHub/ModelHubClient.h"

#include "Platform/Http/HttpClient.h"
#include "Platform/ModelHub/ModelHubError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

QString wildcardPattern(const QString& pattern)
{
    QString expression;
    for (const QChar character : pattern) {
        if (character == u'*')
            expression += QStringLiteral(".*");
        else if (character == u'?')
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(character));
    }
    return QRegularExpression::anchoredPattern(expression);
}

bool isCommitName(const QString& text)
{
    static const QRegularExpression commit(QStringLiteral("^[A-Za-z0-9._-]{1,128}$"));
    return commit.match(text).hasMatch() && text != QLatin1String(".") && text != QLatin1String("..");
}

QString encoded(const QString& segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

} // namespace

QString ModelHubClient::defaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/mirvane/models");
}

ModelHubClient::ModelHubClient(const HttpClient& http, QString cacheFolder, QUrl endpoint)
    : m_http(http)
    , m_cacheFolder(std::move(cacheFolder))
    , m_endpoint(std::move(endpoint))
{
}

bool ModelHubClient::isSafeRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QChar(0)))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
}

bool ModelHubClient::matches(const QString& path, const QStringList& patterns)
{
    if (patterns.isEmpty())
        return true;
    return std::any_of(patterns.begin(), patterns.end(),
        [&](const QString& pattern) { return QRegularExpression(wildcardPattern(pattern)).match(path).hasMatch(); });
}

QByteArray ModelHubClient::fetch(const QUrl& url, std::stop_token stop) const
{
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 600.0;
    const HttpResult result = m_http.send(request, stop);
    if (!result.ok())
        throw ModelHubError(QStringLiteral("%1: %2").arg(url.toString(), result.message));
    if (result.response.status != 200)
        throw ModelHubError(QStringLiteral("%1: HTTP %2").arg(url.toString()).arg(result.response.status));
    return result.response.body;
}

QString ModelHubClient::snapshot(const RepositoryId& repository, const QString& revision, const QStringList& patterns,
    int maxConcurrent, const Progress& progress, std::stop_token stop) const
{
    const QString base = m_endpoint.toString(QUrl::StripTrailingSlash);
    const QString repo = encoded(repository.owner) + QLatin1Char('/') + encoded(repository.name);
    const QByteArray listing = fetch(
        QUrl(base + QStringLiteral("/api/models/") + repo + QStringLiteral("/revision/") + encoded(revision)), stop);
    const QJsonDocument document = QJsonDocument::fromJson(listing);
    const QString commit = document.object().value(QStringLiteral("sha")).toString();
    if (!document.isObject() || !isCommitName(commit))
        throw ModelHubError(QStringLiteral("unreadable listing of %1 at %2").arg(repository.text(), revision));

    QStringList files;
    for (const QJsonValue& sibling : document.object().value(QStringLiteral("siblings")).toArray()) {
        const QString name = sibling.toObject().value(QStringLiteral("rfilename")).toString();
        if (!isSafeRelativePath(name))
            throw ModelHubError(QStringLiteral("refusing file name \"%1\" in %2").arg(name, repository.text()));
        if (matches(name, patterns))
            files << name;
    }

    const QString repositoryFolder
        = m_cacheFolder + QStringLiteral("/models--%1--%2").arg(repository.owner, repository.name);
    const QString folder = repositoryFolder + QStringLiteral("/snapshots/") + commit;
    QStringList missing;
    for (const QString& file : files) {
        if (!QFileInfo::exists(folder + QLatin1Char('/') + file))
            missing << file;
    }

    std::atomic<qsizetype> next = 0;
    std::atomic<qsizetype> done = files.size() - missing.size();
    std::mutex errorMutex;
    std::exception_ptr firstError;
    std::stop_source abandon;
    const std::stop_callback cancelled(stop, [&] { abandon.request_stop(); });
    auto work = [&] {
        while (!stop.stop_requested() && !abandon.stop_requested()) {
            const qsizetype index = next++;
            if (index >= missing.size())
                return;
            const QString& file = missing.at(index);
            try {
                QStringList segments = file.split(QLatin1Char('/'));
                for (QString& segment : segments)
                    segment = encoded(segment);
                const QByteArray body = fetch(QUrl(base + QLatin1Char('/') + repo + QStringLiteral("/resolve/") + commit
                                                  + QLatin1Char('/') + segments.join(QLatin1Char('/'))),
                    abandon.get_token());
                const QString path = folder + QLatin1Char('/') + file;
                QDir().mkpath(QFileInfo(path).absolutePath());
                QSaveFile out(path);
                if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit())
                    throw ModelHubError(QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
                const qsizetype finished = ++done;
                if (progress)
                    progress(double(finished) / double(files.size()));
            } catch (...) {
                std::lock_guard lock(errorMutex);
                if (!firstError)
                    firstError = std::current_exception();
                abandon.request_stop();
                return;
            }
        }
    };
    std::vector<std::jthread> workers;
    const qsizetype count = std::min<qsizetype>(std::max(1, maxConcurrent), missing.size());
    for (qsizetype worker = 0; worker < count; ++worker)
        workers.emplace_back(work);
    workers.clear();
    if (firstError)
        std::rethrow_exception(firstError);
    if (stop.stop_requested())
        throw ModelHubError(QStringLiteral("download of %1 cancelled").arg(repository.text()));

    QDir().mkpath(folder);
    if (isCommitName(revision)) {
        QDir().mkpath(repositoryFolder + QStringLiteral("/refs"));
        QSaveFile ref(repositoryFolder + QStringLiteral("/refs/") + revision);
        if (ref.open(QIODevice::WriteOnly)) {
            ref.write(commit.toUtf8());
            ref.commit();
        }
    }
    if (progress)
        progress(1.0);
    return folder;
}
