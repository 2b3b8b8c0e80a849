/*
 * Resolves a repository, a revision and a set of wildcards to a local snapshot folder, and fetches
 * what that folder lacks. snapshot() first asks the refusal callback: a refusal leads to
 * localSnapshot(), which works from the disk alone; otherwise the hub's listing names the commit
 * and its files. The ref file written at the end ties the revision to that commit, which lets a
 * later refused call find the folder from a name such as "main".
 */
#include "Platform/ModelHub/ModelHubClient.h"

#include "Platform/ModelHub/ModelFolderRecord.h"
#include "Platform/ModelHub/ModelHubError.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Translates the wildcards into a regular expression for the whole path: "*.json" becomes
// ".*\.json" and so does not match "a.json.bak". A star also runs across "/", so it does match
// "sub/a.json".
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

// Guards text that becomes the last part of a path under "refs" or "snapshots": with no "/" and
// neither of the two dot names, it stays one entry of that folder.
bool isCommitName(const QString& text)
{
    static const QRegularExpression commit(QStringLiteral("^[A-Za-z0-9._-]{1,128}$"));
    return commit.match(text).hasMatch() && text != QLatin1String(".") && text != QLatin1String("..");
}

} // namespace

QString ModelHubClient::defaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/mirvane/models");
}

ModelHubClient::ModelHubClient(const HttpClient& http, QString cacheFolder, QUrl endpoint, DownloadRefusal refusal,
    HubDownload::AccessToken accessToken)
    : m_http(http)
    , m_cacheFolder(std::move(cacheFolder))
    , m_endpoint(std::move(endpoint))
    , m_refusal(std::move(refusal))
    , m_accessToken(std::move(accessToken))
{
}

bool ModelHubClient::isSafeRelativePath(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QChar(0)))
        return false;
    // A doubled or trailing slash shows up as an empty part: "a//b" splits into "a", "" and "b".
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

std::optional<QString> ModelHubClient::localSnapshot(
    const QString& repositoryFolder, const QString& revision, const QStringList& patterns) const
{
    QString commit = revision;
    const QString ref = repositoryFolder + QStringLiteral("/refs/") + revision;
    if (isCommitName(revision) && QFileInfo::exists(ref)) {
        QFile file(ref);
        if (file.open(QIODevice::ReadOnly))
            commit = QString::fromLatin1(file.readAll().trimmed());
    }
    // The name may now come from the ref file's content, so it is checked again before it becomes
    // a folder name.
    if (!isCommitName(commit))
        return std::nullopt;
    const QString folder = repositoryFolder + QStringLiteral("/snapshots/") + commit;
    const std::optional<ModelFolderRecord> record = ModelFolderRecord::read(folder);
    if (!record)
        return std::nullopt;
    // One recorded match is enough: without the listing there is no telling which other files the
    // patterns would select.
    const bool holdsAMatch = std::any_of(record->files.begin(), record->files.end(),
        [&](const ModelFolderRecord::Entry& entry) { return matches(entry.path, patterns); });
    return holdsAMatch ? std::optional(folder) : std::nullopt;
}

QString ModelHubClient::snapshot(const RepositoryId& repository, const QString& revision, const QStringList& patterns,
    const Progress& progress, std::stop_token stop) const
{
    const QString repositoryFolder
        = m_cacheFolder + QStringLiteral("/models--%1--%2").arg(repository.owner, repository.name);
    if (const std::optional<QString> why = m_refusal ? m_refusal() : std::nullopt) {
        if (const std::optional<QString> folder = localSnapshot(repositoryFolder, revision, patterns))
            return *folder;
        throw ModelHubError(QStringLiteral("%1 is not here and is not downloaded: %2").arg(repository.text(), *why));
    }

    const HubDownload download(m_http, m_endpoint, {}, HubDownload::freeSpaceOnDisk, m_accessToken);
    const HubListing listing = download.listing(repository, revision, stop);
    const QString folder = repositoryFolder + QStringLiteral("/snapshots/") + listing.commit;
    const std::optional<ModelFolderRecord> record = ModelFolderRecord::read(folder);
    bool whole = record.has_value();
    int wanted = 0;
    // A snapshot keeps the files it already holds when more are asked of it.
    QStringList kept = patterns;
    for (const HubFile& file : listing.files) {
        const QString path = folder + QLatin1Char('/') + file.path;
        // download() fills the folder with what the patterns select, so files from earlier calls
        // are named too, or they would be lost. Empty patterns already mean every file; adding a
        // path would narrow them to it.
        if (!patterns.isEmpty() && QFileInfo::exists(path))
            kept << file.path;
        if (!matches(file.path, patterns))
            continue;
        ++wanted;
        // Compares size and recorded name without reading a digest. The record is dereferenced
        // only while whole is true, which implies that it exists.
        whole = whole && QFileInfo(path).size() == file.size
            && std::any_of(record->files.begin(), record->files.end(),
                [&](const ModelFolderRecord::Entry& entry) { return entry.path == file.path; });
    }
    if (!whole || wanted == 0) {
        QDir().mkpath(repositoryFolder + QStringLiteral("/snapshots"));
        download.download(
            repository, listing, kept, folder,
            [&](const DownloadProgress& report) {
                if (progress && report.totalBytes > 0)
                    progress(double(report.doneBytes) / double(report.totalBytes));
            },
            stop);
    }

    // A failed download has thrown before this point, so the ref is not moved to its commit. A
    // revision with a "/" gets no ref and is not found while downloads are refused.
    if (isCommitName(revision)) {
        QDir().mkpath(repositoryFolder + QStringLiteral("/refs"));
        QSaveFile ref(repositoryFolder + QStringLiteral("/refs/") + revision);
        if (ref.open(QIODevice::WriteOnly)) {
            ref.write(listing.commit.toUtf8());
            ref.commit();
        }
    }
    if (progress)
        progress(1.0);
    return folder;
}
