/*
 * Fetches a model repository's file list and then its files, and swaps them into place as one
 * folder. listing() yields a commit and checked paths; download() filters them, reuses matching
 * files of the present target, has fetchFile() stream the rest into a staging folder beside it,
 * writes the record and renames. One Transfer, passed by reference, carries the progress figures
 * through a download. Partial files stay in staging for the next call, which resumes them if the
 * commit is the same. The old target is moved only in the last step, once its replacement is
 * complete.
 */
#include "Platform/ModelHub/HubDownload.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/FileTree.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Http/HttpClient.h"
#include "Platform/ModelHub/ModelFolderRecord.h"
#include "Platform/ModelHub/ModelHubClient.h"
#include "Platform/ModelHub/ModelHubError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <deque>

#include <unistd.h>

namespace {

// fetchFile() counts hops from 0, so five redirects are followed and a sixth is refused.
constexpr int kMostRedirects = 5;
// Room left beside a download, so that a full disk never comes from it.
constexpr qint64 kSpareBytes = 64LL * 1024 * 1024;

// The slash is encoded too: a revision "refs/pr/1" becomes "refs%2Fpr%2F1" and stays one segment.
// A path with folders must therefore be split before it comes here, as fetchFile() does.
QString pathSegment(const QString& segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

// Decimal megabytes, with one decimal below 10,000,000 bytes: 1,500,000 gives "1.5 MB" and
// 67,108,864 gives "67 MB".
QString inMegabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', bytes < 10'000'000 ? 1 : 0);
}

// Upper-case digits fail, so listing() lowers the hub's digests first; toHex() gives lower case as
// well. An empty digest fails by its length, which is how a file without a SHA-256 is told from a
// large one.
bool isHexDigest(const QByteArray& text, qsizetype length)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]+$"));
    return text.size() == length && hex.match(QString::fromLatin1(text)).hasMatch();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme, host and port must all agree. A missing port counts as the scheme's default, so an https
// URL without a port equals the same one with port 443, while http and https on one host differ.
bool isSameHost(const QUrl& url, const QUrl& endpoint)
{
    return url.scheme().compare(endpoint.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(endpoint.host(), Qt::CaseInsensitive) == 0
        && url.port(url.scheme() == QLatin1String("https") ? 443 : 80)
        == endpoint.port(endpoint.scheme() == QLatin1String("https") ? 443 : 80);
}

// The file's digest in the listing's kind: the SHA-256 of a large file, the git blob id of
// any other. Empty when it cannot be read.
QByteArray listedDigestOf(const QString& path, bool isLfs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(isLfs ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1);
    // A git blob id is the SHA-1 of a header and then the content: a file of 5 bytes is hashed as
    // "blob 5", a zero byte and the 5 bytes.
    if (!isLfs)
        hash.addData("blob " + QByteArray::number(file.size()) + '\0');
    return hash.addData(&file) ? hash.result().toHex() : QByteArray();
}

// Puts the target's copy of a file into the staging folder, when it is what the hub lists: a
// hard link (a copy where links are not to be had), so the old folder stays whole meanwhile.
bool adopt(const HubFile& file, const QString& from, const QString& to)
{
    // The size is compared first because it spares hashing a file that cannot match. A file
    // already in staging is left alone, since it may be a partial download that fetchFile() can
    // resume.
    const QFileInfo info(from);
    if (!info.isFile() || info.size() != file.size || QFileInfo::exists(to))
        return false;
    const bool isLfs = isHexDigest(file.sha256, 64);
    if (listedDigestOf(from, isLfs) != (isLfs ? file.sha256 : file.gitBlobId))
        return false;
    QDir().mkpath(QFileInfo(to).absolutePath());
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 || QFile::copy(from, to);
}

// Only the form in seconds counts. A Retry-After that holds a date, is missing or is negative
// gives nullopt, and the callers then report the refusal instead of waiting.
std::optional<double> retryAfterSeconds(const HttpResponse& response)
{
    bool isNumber = false;
    const double seconds = response.header("Retry-After").trimmed().toDouble(&isNumber);
    return isNumber && seconds >= 0 ? std::optional<double>(seconds) : std::nullopt;
}

} // namespace

qint64 HubListing::totalBytes() const
{
    qint64 total = 0;
    for (const HubFile& file : files)
        total += file.size;
    return total;
}

// What one download has done so far, for its progress.
struct HubDownload::Transfer
{
    qint64 total = 0;
    qint64 done = 0;
    const Progress* progress = nullptr;
    QElapsedTimer clock;
    // Below zero until the first report, so that one is not held back by the 200 ms spacing.
    qint64 lastReport = -1;
    // (milliseconds, bytes done) of the last seconds.
    std::deque<std::pair<qint64, qint64>> recent;

    // Counts bytes and reports at most about every 200 ms unless forced. The count may be
    // negative: fetchFile() takes back what it had counted when the server starts a file over.
    void add(qint64 bytes, bool force = false)
    {
        done += bytes;
        const qint64 now = clock.elapsed();
        if (!force && lastReport >= 0 && now - lastReport < 200)
            return;
        lastReport = now;
        recent.emplace_back(now, done);
        // Keeps a window of about 5 seconds, but never fewer than two samples, so that a slow
        // transfer with rare reports still has an older point to measure from.
        while (recent.size() > 2 && now - recent.front().first > 5000)
            recent.pop_front();
        if (!progress || !*progress)
            return;
        DownloadProgress report {done, total, 0.0, std::nullopt};
        const qint64 span = now - recent.front().first;
        // Without elapsed time or growth there is no rate, and secondsLeft stays unset rather than
        // dividing by zero. With 8,000,000 bytes gained in 4000 ms the rate is 2,000,000 bytes per
        // second, and 10,000,000 bytes still to come give 5 seconds.
        if (span > 0 && done > recent.front().second) {
            report.bytesPerSecond = double(done - recent.front().second) * 1000.0 / double(span);
            report.secondsLeft = double(total - done) / report.bytesPerSecond;
        }
        (*progress)(report);
    }
};

QUrl HubDownload::endpointFrom(const std::optional<QString>& mirvaneEndpoint, const std::optional<QString>& hubEndpoint)
{
    // The order is the precedence: the first text that is not blank wins, and a blank one counts
    // as not set.
    for (const std::optional<QString>& text : {mirvaneEndpoint, hubEndpoint}) {
        if (text && !text->trimmed().isEmpty())
            return QUrl(text->trimmed());
    }
    return ModelHubClient::defaultEndpoint();
}

qint64 HubDownload::freeSpaceOnDisk(const QString& folder)
{
    return QStorageInfo(folder).bytesAvailable();
}

// For "/models/tiny" this is "/models/.downloading-tiny". Sharing the target's parent lets
// download() finish with a plain rename, and the fixed name lets a later call find what an earlier
// one left.
QString HubDownload::stagingFolder(const QString& target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.downloading-") + info.fileName();
}

bool HubDownload::isUsableToken(const QByteArray& token)
{
    // At least one character is required, so an empty token fails here and authorize() then adds
    // no header.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._~+/=-]{1,1024}$"));
    return form.match(QString::fromLatin1(token)).hasMatch();
}

HubDownload::HubDownload(
    const HttpClient& http, QUrl endpoint, Limits limits, FreeSpace freeSpace, AccessToken accessToken)
    : m_http(http)
    , m_endpoint(std::move(endpoint))
    , m_limits(limits)
    , m_freeSpace(std::move(freeSpace))
    , m_accessToken(std::move(accessToken))
{
}

void HubDownload::authorize(HttpRequest& request) const
{
    // The token goes to the endpoint's own host only. fetchFile() calls this anew for each
    // redirect hop, so a request to another host goes out without it.
    if (!m_accessToken || !isSameHost(request.url, m_endpoint))
        return;
    const QByteArray token = m_accessToken();
    if (isUsableToken(token))
        request.headers.append({"Authorization", "Bearer " + token});
}

// The hub's answers that end a download, in the user's words.
QString HubDownload::refusal(const RepositoryId& repository, const HttpResponse& response) const
{
    // An unusable token counts as none, because authorize() would not have sent it. The 401 and
    // 403 texts depend on this: with a token the advice is to check it or accept the terms,
    // without one it is to sign in and give one.
    const bool hadToken = m_accessToken && isUsableToken(m_accessToken());
    const QString page = m_endpoint.toString(QUrl::StripTrailingSlash) + QLatin1Char('/') + repository.text();
    switch (response.status) {
    case 401:
    case 403:
        if (hadToken && response.status == 401)
            return QStringLiteral("the model hub refused the access token for %1: check the token in Settings › "
                                  "Speech models (or HF_TOKEN) and try again (HTTP 401)")
                .arg(repository.text());
        if (hadToken)
            return QStringLiteral("%1 is gated on the model hub, and the access token's account may not download it "
                                  "yet: accept the model's terms at %2 and try again (HTTP 403)")
                .arg(repository.text(), page);
        return QStringLiteral("%1 is gated on the model hub: sign in there, accept the model's terms at %2, then "
                              "give an access token in Settings › Speech models (or HF_TOKEN) and try again (HTTP %3)")
            .arg(repository.text(), page)
            .arg(response.status);
    case 404:
        return QStringLiteral("the model hub has no %1 (HTTP 404)").arg(repository.text());
    case 429:
        return QStringLiteral("the model hub asks to wait %1 s before more downloads of %2 (HTTP 429); try again "
                              "later")
            .arg(QString::fromLatin1(response.header("Retry-After")), repository.text());
    default:
        return QStringLiteral("the model hub answered HTTP %1 for %2").arg(response.status).arg(repository.text());
    }
}

QByteArray HubDownload::fetchSmall(const QUrl& url, const RepositoryId& repository, std::stop_token stop) const
{
    const QString what = repository.text();
    for (int attempt = 0;; ++attempt) {
        // Built anew on each pass, so that the token is asked for again after a wait.
        HttpRequest request;
        request.url = url;
        request.timeoutSeconds = 60.0;
        request.maxBodyBytes = 64LL * 1024 * 1024;
        authorize(request);
        const HttpResult result = m_http.send(request, stop);
        if (result.failure == HttpFailure::cancelled)
            throw ModelHubError(QStringLiteral("the download of %1 was cancelled").arg(what));
        if (!result.ok())
            throw ModelHubError(
                QStringLiteral("the model hub could not be reached for %1: %2").arg(what, result.message));
        const std::optional<double> wait = retryAfterSeconds(result.response);
        // Waits once at most, and only as long as the limits allow. A second 429, or a longer
        // wait, falls through to the status check below and becomes a refusal.
        if (result.response.status == 429 && attempt == 0 && wait && *wait <= m_limits.longestRetryAfterSeconds) {
            // The stop token is looked at again after the sleep, so a cancel that arrives as the
            // wait ends does not start another request.
            if (!Clock::system().sleep(*wait, stop) || stop.stop_requested())
                throw ModelHubError(QStringLiteral("the download of %1 was cancelled").arg(what));
            continue;
        }
        if (result.response.status != 200)
            throw ModelHubError(refusal(repository, result.response));
        return result.response.body;
    }
}

HubListing HubDownload::listing(const RepositoryId& repository, const QString& revision, std::stop_token stop) const
{
    const QString base = m_endpoint.toString(QUrl::StripTrailingSlash);
    const QUrl url(base + QStringLiteral("/api/models/") + pathSegment(repository.owner) + QLatin1Char('/')
        + pathSegment(repository.name) + QStringLiteral("/revision/") + pathSegment(revision)
        + QStringLiteral("?blobs=true"));
    // A body that is not a JSON object becomes an empty one here, and then fails the commit check
    // below.
    const QJsonObject document = QJsonDocument::fromJson(fetchSmall(url, repository, stop)).object();
    HubListing listing;
    listing.commit = document.value(QStringLiteral("sha")).toString();
    // Downloads are pinned to this commit, not to the revision, which may move on between the
    // listing and the files. It also names the staging folder's content in ".commit".
    static const QRegularExpression commitName(QStringLiteral("^[0-9a-f]{40}$"));
    if (!commitName.match(listing.commit).hasMatch())
        throw ModelHubError(QStringLiteral("the model hub's listing of %1 names no commit").arg(repository.text()));
    for (const QJsonValue& value : document.value(QStringLiteral("siblings")).toArray()) {
        const QJsonObject sibling = value.toObject();
        HubFile file;
        file.path = sibling.value(QStringLiteral("rfilename")).toString();
        // One unsafe path rejects the whole listing, even if the file would not be wanted, because
        // these paths are later appended to local folders. The check comes before hidden files are
        // skipped, so it covers those too.
        if (!ModelHubClient::isSafeRelativePath(file.path))
            throw ModelHubError(
                QStringLiteral("refusing file name \"%1\" in the listing of %2").arg(file.path, repository.text()));
        // Hidden files (".gitattributes") are no part of a model, and the folder's own records
        // are hidden files.
        if (file.path.startsWith(QLatin1Char('.')) || file.path.contains(QStringLiteral("/.")))
            continue;
        const QJsonObject lfs = sibling.value(QStringLiteral("lfs")).toObject();
        // A missing size becomes -1, which download() refuses for a file it wants. When the lfs
        // object has a size of its own, that one replaces this.
        file.size = qint64(sibling.value(QStringLiteral("size")).toDouble(-1));
        file.sha256 = lfs.value(QStringLiteral("sha256")).toString().toLatin1().toLower();
        if (lfs.contains(QStringLiteral("size")))
            file.size = qint64(lfs.value(QStringLiteral("size")).toDouble(-1));
        file.gitBlobId = sibling.value(QStringLiteral("blobId")).toString().toLatin1().toLower();
        listing.files.append(file);
    }
    return listing;
}

void HubDownload::download(const RepositoryId& repository, const HubListing& listing, const QStringList& patterns,
    const QString& target, const Progress& progress, std::stop_token stop) const
{
    QList<HubFile> files;
    for (const HubFile& file : listing.files) {
        if (!ModelHubClient::matches(file.path, patterns))
            continue;
        // Only wanted files must have a size and a digest; a gap elsewhere in the repository does
        // no harm. Without them neither resuming nor the final check could work.
        if (file.size < 0 || (!isHexDigest(file.sha256, 64) && !isHexDigest(file.gitBlobId, 40)))
            throw ModelHubError(
                QStringLiteral("the model hub lists no size and digest for %1 of %2: it cannot be checked")
                    .arg(file.path, repository.text()));
        files.append(file);
    }
    if (files.isEmpty())
        throw ModelHubError(
            QStringLiteral("the model hub's %1 holds none of the model's files").arg(repository.text()));

    const QString parent = QFileInfo(target).absolutePath();
    const QString staging = stagingFolder(target);
    // This also creates the target's parent when needed, which must exist before the free space is
    // asked for below.
    if (!QDir().mkpath(staging))
        throw ModelHubError(QStringLiteral("couldn't create the folder “%1”").arg(staging));
    // A staging folder of another revision holds nothing to resume.
    const QString commitFile = staging + QStringLiteral("/.commit");
    // A missing marker reads as empty and so differs from the commit, which clears a staging
    // folder of unknown origin as well. The marker is written before the first file, so that an
    // interrupted download can be recognized.
    if (JsonFile::readBytes(commitFile).value_or(QByteArray()) != listing.commit.toLatin1()) {
        FileTree::remove(staging);
        QDir().mkpath(staging);
        JsonFile::writeAtomically(commitFile, listing.commit.toLatin1());
    }

    // Files taken over from the target have just been checked against the listing, so they skip
    // fetchFile() further down and are not hashed against it twice.
    QSet<QString> adopted;
    for (const HubFile& file : files) {
        if (adopt(file, target + QLatin1Char('/') + file.path, staging + QLatin1Char('/') + file.path))
            adopted.insert(file.path);
    }

    Transfer transfer;
    transfer.progress = &progress;
    transfer.clock.start();
    qint64 missing = 0;
    for (const HubFile& file : files) {
        transfer.total += file.size;
        if (adopted.contains(file.path)) {
            // Added directly rather than through add(): the first sample then already includes
            // these bytes, and they do not pass for download speed.
            transfer.done += file.size;
            continue;
        }
        const qint64 have = QFileInfo(staging + QLatin1Char('/') + file.path).size();
        // Only what is still to come needs room. Of a 100 MB file with 30 MB in staging, 70 MB
        // count; a leftover larger than the listed size counts in full, since fetchFile() empties
        // it.
        missing += have <= file.size ? file.size - have : file.size;
    }
    const qint64 free = m_freeSpace(parent);
    // A negative figure means that the free space is unknown, and the download then goes ahead
    // without this check.
    if (free >= 0 && free < missing + kSpareBytes)
        throw ModelHubError(QStringLiteral("%1 needs %2 free in %3, and %4 are free: make room and try again")
                                .arg(repository.text(), inMegabytes(missing + kSpareBytes), parent, inMegabytes(free)));
    transfer.add(0, true);

    ModelFolderRecord record;
    record.source = QStringLiteral("%1@%2").arg(repository.text(), listing.commit);
    for (const HubFile& file : files) {
        const QString path = staging + QLatin1Char('/') + file.path;
        if (!adopted.contains(file.path))
            fetchFile(repository, listing.commit, file, path, transfer, stop);
        QString error;
        // The record needs a SHA-256 for each file. A large file has one in the listing, already
        // verified by adopt() or fetchFile(); the others were verified by their git blob id, so
        // theirs is computed from the staged file.
        const QByteArray sha256
            = isHexDigest(file.sha256, 64) ? file.sha256 : ModelFolderRecord::sha256Of(path, &error);
        if (sha256.isEmpty())
            throw ModelHubError(QStringLiteral("couldn't read “%1”: %2").arg(path, error));
        record.files.append({file.path, sha256});
    }
    transfer.add(0, true);
    // The record is written while the folder is still in staging, so the target does not appear
    // under its final name without it.
    if (!record.write(staging))
        throw ModelHubError(QStringLiteral("couldn't write the record of %1 in “%2”").arg(repository.text(), staging));
    // The marker belongs to staging only and must go before the rename, or it would end up in the
    // finished folder.
    QFile::remove(commitFile);

    const QString replaced = parent + QStringLiteral("/.replaced-") + QFileInfo(target).fileName();
    // A leftover from an interrupted swap would block the rename below.
    FileTree::remove(replaced);
    const QFileInfo existing(target);
    // exists() follows links and is false for a dangling one, hence the separate test: such a link
    // still occupies the name.
    if ((existing.exists() || existing.isSymLink()) && !QDir().rename(target, replaced))
        throw ModelHubError(QStringLiteral("couldn't move “%1” aside").arg(target));
    if (!QDir().rename(staging, target)) {
        // Puts the old folder back, so that a failed swap does not cost the user the model that
        // was there. After a first download there is nothing to put back, and this does nothing.
        QDir().rename(replaced, target);
        throw ModelHubError(QStringLiteral("couldn't move “%1” to “%2”").arg(staging, target));
    }
    FileTree::remove(replaced);
}

void HubDownload::fetchFile(const RepositoryId& repository, const QString& commit, const HubFile& file,
    const QString& path, Transfer& transfer, std::stop_token stop) const
{
    const QString what = QStringLiteral("%1 of %2").arg(file.path, repository.text());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    // ReadWrite creates a missing file but does not truncate an existing one, which is what makes
    // resuming possible.
    if (!out.open(QIODevice::ReadWrite))
        throw ModelHubError(QStringLiteral("couldn't write “%1”: %2").arg(path, out.errorString()));
    // More bytes than listed cannot be the start of this file, so nothing of it is kept.
    if (out.size() > file.size)
        out.resize(0);
    const bool isLfs = isHexDigest(file.sha256, 64);
    QCryptographicHash hash(isLfs ? QCryptographicHash::Sha256 : QCryptographicHash::Sha1);
    const auto restart = [&] {
        hash.reset();
        // The header takes the listed size, not the present one, because the hash starts while the
        // file is still incomplete.
        if (!isLfs)
            hash.addData("blob " + QByteArray::number(file.size) + '\0');
    };
    restart();
    // What an earlier attempt left is taken as it is; the digest at the end judges it whole.
    out.seek(0);
    // Brings the hash level with the bytes on disk. From here on the two must move together: each
    // piece written is also hashed, and emptying the file calls restart().
    if (!hash.addData(&out))
        throw ModelHubError(QStringLiteral("couldn't read “%1”: %2").arg(path, out.errorString()));
    transfer.add(out.size());

    QStringList segments = file.path.split(QLatin1Char('/'));
    // Each segment is encoded by itself so that the slashes between folders survive.
    for (QString& segment : segments)
        segment = pathSegment(segment);
    const QString base = m_endpoint.toString(QUrl::StripTrailingSlash);
    const QUrl resolve(base + QLatin1Char('/') + pathSegment(repository.owner) + QLatin1Char('/')
        + pathSegment(repository.name) + QStringLiteral("/resolve/") + commit + QLatin1Char('/')
        + segments.join(QLatin1Char('/')));

    int attemptsLeft = m_limits.attempts;
    bool waitedForRateLimit = false;
    // A file that is already complete, or is listed with 0 bytes, makes no request and goes
    // straight to the digest check.
    while (out.size() < file.size) {
        // Each try starts from the hub's own address again, not from where the last redirect led.
        QUrl url = resolve;
        HttpResult result;
        QString writeError;
        qint64 gotThisAttempt = 0;
        for (int hop = 0;; ++hop) {
            HttpRequest request;
            request.url = url;
            request.timeoutSeconds = 0.0;
            request.stallSeconds = m_limits.stallSeconds;
            authorize(request);
            // With 1000 bytes on disk this asks for "bytes=1000-", the rest of the file. An empty
            // file is asked for without a range.
            if (out.size() > 0)
                request.headers.append({"Range", "bytes=" + QByteArray::number(out.size()) + '-'});
            int status = 0;
            HttpBodySink sink;
            sink.head = [&](const HttpResponse& head) {
                status = head.status;
                if (status == 200 && out.size() > 0) {
                    // The server sends the whole file again: start over.
                    transfer.add(-out.size());
                    out.resize(0);
                    out.seek(0);
                    restart();
                }
                // Pieces are appended blindly, so a partial answer must begin exactly at the
                // file's end: with 1000 bytes on disk "bytes 1000-4999/5000" is accepted and
                // "bytes 0-4999/5000" is not.
                if (status == 206
                    && !head.header("Content-Range").startsWith("bytes " + QByteArray::number(out.size()) + '-'))
                    return false;
                // Error answers are accepted here so that the code after the transfer can turn
                // their status into a message.
                return status == 200 || status == 206 || isRedirect(status) || status >= 400;
            };
            sink.piece = [&](const char* data, qsizetype size) {
                // The body of a redirect or an error page is swallowed, so it reaches neither the
                // file nor the hash.
                if (status != 200 && status != 206)
                    return true;
                out.seek(out.size());
                if (out.write(data, size) != size) {
                    // Kept apart from the transfer's own result, and checked before it, so that a
                    // full disk is reported as such and not as a broken connection.
                    writeError = out.errorString();
                    return false;
                }
                hash.addData(QByteArrayView(data, size));
                gotThisAttempt += size;
                transfer.add(size);
                return true;
            };
            result = m_http.stream(request, sink, stop);
            if (result.ok() && isRedirect(result.response.status)) {
                // Location may be relative, so it is resolved against the address just asked. The
                // result must pass isAllowedUrl() before it is requested.
                const QUrl next = url.resolved(QUrl(QString::fromUtf8(result.response.header("Location"))));
                if (hop >= kMostRedirects || !HttpClient::isAllowedUrl(next))
                    throw ModelHubError(QStringLiteral("the model hub sent %1 to an address that is refused: %2")
                                            .arg(what, next.toString()));
                url = next;
                continue;
            }
            break;
        }
        out.flush();
        if (!writeError.isEmpty())
            throw ModelHubError(QStringLiteral("couldn't write “%1”: %2").arg(path, writeError));
        if (result.failure == HttpFailure::cancelled || stop.stop_requested())
            throw ModelHubError(QStringLiteral("the download of %1 was cancelled").arg(repository.text()));
        if (result.failure == HttpFailure::stalled)
            throw ModelHubError(QStringLiteral("the download of %1 stalled (under 1 KB/s for %2 s); it resumes from "
                                               "%3 when tried again")
                                    .arg(what)
                                    .arg(m_limits.stallSeconds)
                                    .arg(inMegabytes(out.size())));
        // One wait per file, and it does not use up a try. A second 429, or a wait beyond the
        // limit, ends in the refusal below.
        if (result.ok() && result.response.status == 429 && !waitedForRateLimit) {
            const std::optional<double> wait = retryAfterSeconds(result.response);
            if (wait && *wait <= m_limits.longestRetryAfterSeconds) {
                waitedForRateLimit = true;
                if (!Clock::system().sleep(*wait, stop) || stop.stop_requested())
                    throw ModelHubError(QStringLiteral("the download of %1 was cancelled").arg(repository.text()));
                continue;
            }
        }
        if (result.ok() && result.response.status >= 400)
            throw ModelHubError(refusal(repository, result.response) + QStringLiteral(" (%1)").arg(file.path));
        // More bytes than listed also end the loop; the size check after it then rejects the file.
        if (result.ok() && out.size() >= file.size)
            break;
        // A cut (or a body shorter than the file): try again from where it broke, while tries
        // bring something.
        if (gotThisAttempt == 0)
            --attemptsLeft;
        // Only network failures and answers that ended early are tried again; other failures end
        // the download at once. The partial file stays, so a later call can go on from it.
        if (attemptsLeft <= 0 || (!result.ok() && result.failure != HttpFailure::network))
            throw ModelHubError(QStringLiteral("the download of %1 broke off at %2 of %3 (%4); it resumes from there "
                                               "when tried again")
                                    .arg(what, inMegabytes(out.size()), inMegabytes(file.size),
                                        result.ok() ? QStringLiteral("the answer ended early") : result.message));
    }
    // The digest covers the whole file, including bytes kept from earlier calls. A mismatch
    // removes the file, since a later call would otherwise resume from the same wrong bytes and
    // fail again.
    if (out.size() != file.size || hash.result().toHex() != (isLfs ? file.sha256 : file.gitBlobId)) {
        out.close();
        QFile::remove(path);
        throw ModelHubError(QStringLiteral("%1 does not match the model hub's %2 (%3 bytes, %4 listed); it was "
                                           "discarded")
                                .arg(what, isLfs ? QStringLiteral("SHA-256") : QStringLiteral("digest"))
                                .arg(out.size())
                                .arg(file.size));
    }
}
