/*
 * Serves a small HTTP imitation of a model hub from a worker object, while the test configures it
 * and reads back the requests. Each connection gets one answer: accept() hooks up the socket,
 * readFrom() gathers and parses the request head, logs it and then drops, parks or serves it, and
 * serve() chooses between the listing, a redirect and the file's bytes. The settings and the
 * request log are shared between the test and the worker under one mutex, which serve() expects
 * its caller to hold.
 */
#include "support/ModelHubTestServer.h"

#include "support/ServerThread.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace {

// Sets which files get an "lfs" entry in the listing and a redirect on "resolve": a 1023-byte
// "config.json" does not, a 1024-byte one does, and so does a 3-byte "x.bin".
bool isLarge(const QString& path, const QByteArray& content)
{
    return content.size() >= 1024 || path.endsWith(QStringLiteral(".bin"));
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Git hashes a header before the content: for the 5 bytes "hello" the input is "blob 5", a zero
// byte, then "hello". The zero is added as a char, since inside a string literal it would end the
// text.
QByteArray gitBlobId(const QByteArray& bytes)
{
    return QCryptographicHash::hash("blob " + QByteArray::number(bytes.size()) + '\0' + bytes, QCryptographicHash::Sha1)
        .toHex();
}

// Adds no Content-Length itself, so callers put it among the headers.
QByteArray head(int status, const QByteArray& reason, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const auto& [name, value] : headers)
        text += name + ": " + value + "\r\n";
    return text + "Connection: close\r\n\r\n";
}

} // namespace

struct ModelHubTestServer::Worker : QObject
{
    QTcpServer server;
    mutable std::mutex mutex;
    QMap<QString, QMap<QString, QByteArray>> repositories;
    Fault fault = Fault::none;
    QString faultFile;
    // Set once a one-time fault has struck. setFault() clears it, so setting the same fault again
    // arms it anew.
    bool faultSpent = false;
    // While set, readFrom() aborts each connection after logging its request.
    bool gone = false;
    QByteArray accessToken;
    QString contentHost;
    QList<Request> requests;
    // The part of a request head received so far, per socket. It is used without the mutex, so it
    // belongs to the socket handlers alone.
    QMap<QTcpSocket*, QByteArray> buffers;
    QString held;
    // Requests parked by hold(). The QPointer turns null when the client leaves and its socket is
    // deleted, which release() checks.
    QList<QPair<QPointer<QTcpSocket>, Request>> waiting;

    void accept()
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            // This handler must not lock the mutex: abort() in readFrom() can emit disconnected
            // while the mutex is held, and std::mutex is not recursive.
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                buffers.remove(socket);
                // Deferred because the socket is still emitting its signal here.
                socket->deleteLater();
            });
        }
    }

    static void answer(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& body,
        QList<QPair<QByteArray, QByteArray>> headers = {})
    {
        headers.append({"Content-Length", QByteArray::number(body.size())});
        socket->write(head(status, reason, headers) + body);
        // Closes only after the queued bytes are written, so the body is not cut.
        socket->disconnectFromHost();
    }

    // Without a token set nobody gets in, not even a request with an empty bearer value.
    bool letIn(const Request& request) const
    {
        return !accessToken.isEmpty() && request.authorization == "Bearer " + accessToken;
    }

    QByteArray contentAddress() const
    {
        return contentHost.isEmpty()
            ? QByteArray()
            : "http://" + contentHost.toLatin1() + ':' + QByteArray::number(server.serverPort());
    }

    bool hits(const QString& file) const { return faultFile.isEmpty() || faultFile == file; }

    void readFrom(QTcpSocket* socket)
    {
        QByteArray& buffer = buffers[socket];
        buffer += socket->readAll();
        // A head may arrive in pieces; until its blank line is there, the bytes wait in the buffer
        // for the next readyRead.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.clear();
        Request request;
        // The second word of the request line: "GET /a/b HTTP/1.1" gives "/a/b". value() yields an
        // empty path, not a failure, when the line is malformed.
        request.path = lines.value(0).trimmed().split(' ').value(1);
        if (request.path.startsWith("http://")) {
            request.viaProxy = true;
            request.path = request.path.mid(request.path.indexOf('/', 7));
        }
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "range")
                request.range = value;
            else if (name == "host")
                request.host = value.left(value.lastIndexOf(':'));
            else if (name == "authorization")
                request.authorization = value;
        }
        // Kept through serve(), which reads the settings and changes faultSpent and gone.
        std::lock_guard lock(mutex);
        // Logged before any decision, so requests() also shows those dropped or parked.
        requests.append(request);
        if (gone) {
            socket->abort();
            return;
        }
        // The path is still percent-encoded here, so the held name is encoded too, slashes kept:
        // "a b.bin" matches a path ending in "/a%20b.bin", at "resolve" and "cdn" alike.
        if (!held.isEmpty() && request.path.endsWith('/' + QUrl::toPercentEncoding(held, "/"))) {
            waiting.append({socket, request});
            return;
        }
        serve(socket, request);
    }

    void serve(QTcpSocket* socket, const Request& request)
    {
        const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(request.path));
        static const QString api = QStringLiteral("/api/models/");
        if (path.startsWith(api)) {
            const QString rest = path.mid(api.size());
            // Takes the first two sections, "a/b" of "a/b/revision/main"; the revision asked for
            // is not looked at.
            const QString repository = rest.section(QLatin1Char('/'), 0, 1);
            if (fault == Fault::gated && !letIn(request))
                return answer(socket, 401, "Unauthorized", R"({"error":"Access to model is restricted."})");
            if (fault == Fault::notFound || !repositories.contains(repository))
                return answer(socket, 404, "Not Found", R"({"error":"Repository not found"})");
            QJsonArray siblings;
            for (auto file = repositories[repository].cbegin(); file != repositories[repository].cend(); ++file) {
                QJsonObject sibling {{"rfilename", file.key()}, {"size", double(file.value().size())},
                    {"blobId", QString::fromLatin1(gitBlobId(file.value()))}};
                if (isLarge(file.key(), file.value()))
                    sibling.insert(QStringLiteral("lfs"),
                        QJsonObject {{"sha256", QString::fromLatin1(sha256(file.value()))},
                            {"size", double(file.value().size())}, {"pointerSize", 134}});
                siblings.append(sibling);
            }
            return answer(socket, 200, "OK",
                QJsonDocument(
                    QJsonObject {{"id", repository}, {"sha", QString::fromLatin1(commit)}, {"siblings", siblings}})
                    .toJson(QJsonDocument::Compact),
                {{"Content-Type", "application/json"}});
        }
        // "/<owner>/<name>/resolve/<commit>/<file>" redirects large files to "/cdn/<owner>/<name>/<file>".
        const QStringList parts = path.mid(1).split(QLatin1Char('/'));
        // "/a/b/resolve/<commit>/dir/f.bin" splits into six parts, and the file is parts 4 onwards
        // joined again, "dir/f.bin". Under "cdn" the file starts at part 3.
        const bool isResolve = parts.size() >= 5 && parts[2] == QLatin1String("resolve");
        const bool isCdn = parts.size() >= 4 && parts[0] == QLatin1String("cdn");
        if (!isResolve && !isCdn)
            return answer(socket, 404, "Not Found", "{}");
        const QString repository
            = isResolve ? parts[0] + QLatin1Char('/') + parts[1] : parts[1] + QLatin1Char('/') + parts[2];
        const QString file = (isResolve ? parts.mid(4) : parts.mid(3)).join(QLatin1Char('/'));
        if (fault == Fault::gated && isResolve && !letIn(request))
            return answer(socket, 401, "Unauthorized", "{}");
        // "resolve" knows just the one commit, so a branch name gets 404 as well. value() looks up
        // an unknown repository without adding it to the map.
        if (fault == Fault::notFound || !repositories.value(repository).contains(file)
            || (isResolve && parts[3] != QLatin1String(commit)))
            return answer(socket, 404, "Not Found", R"({"error":"Entry not found"})");
        QByteArray content = repositories[repository][file];
        // Comes before the file faults below, so a large file's one-time fault is not spent on the
        // redirect but strikes at the content address.
        if (isResolve && isLarge(file, content))
            return answer(socket, 302, "Found", {},
                {{"Location",
                     contentAddress() + "/cdn/" + QUrl::toPercentEncoding(repository, "/") + '/'
                         + QUrl::toPercentEncoding(file, "/")},
                    {"X-Linked-Etag", '"' + sha256(content) + '"'}});
        if (hits(file)) {
            if (fault == Fault::rateLimitedLong || (fault == Fault::rateLimitedBriefly && !faultSpent)) {
                faultSpent = true;
                return answer(socket, 429, "Too Many Requests", "{}",
                    {{"Retry-After", fault == Fault::rateLimitedLong ? "3600" : "1"}});
            }
            // Flips bits of the middle byte in a copy: the size still fits the listing and the
            // digest does not. The ETag below is computed from the changed bytes.
            if (fault == Fault::wrongDigest)
                content[content.size() / 2] = char(content[content.size() / 2] ^ 0x5a);
        }
        qsizetype from = 0;
        // Only the start of the range counts; the answer runs to the file's end. For a 10-byte
        // file "bytes=4-" gives 6 bytes with status 206 and "bytes 4-9/10", while "bytes=0-" gives
        // a plain 200.
        if (request.range.startsWith("bytes="))
            from = request.range.mid(6).split('-').value(0).toLongLong();
        const QByteArray body = content.mid(from);
        QList<QPair<QByteArray, QByteArray>> headers {{"Content-Type", "application/octet-stream"},
            {"ETag", '"' + (isLarge(file, content) ? sha256(content) : gitBlobId(content)) + '"'},
            {"Accept-Ranges", "bytes"}, {"Content-Length", QByteArray::number(body.size())}};
        int status = 200;
        if (from > 0) {
            status = 206;
            headers.append({"Content-Range",
                "bytes " + QByteArray::number(from) + '-' + QByteArray::number(content.size() - 1) + '/'
                    + QByteArray::number(content.size())});
        }
        socket->write(head(status, status == 200 ? "OK" : "Partial Content", headers));
        // The head has already promised the full length, so the client can tell that the body
        // broke off: of 1001 bytes it gets 500.
        const bool cuts = hits(file) && (fault == Fault::cutOnce || fault == Fault::cutThenGone) && !faultSpent;
        if (cuts) {
            faultSpent = true;
            gone = fault == Fault::cutThenGone;
            socket->write(body.left(body.size() / 2));
            socket->disconnectFromHost();
            return;
        }
        if (hits(file) && fault == Fault::trickle) {
            // A child of the socket, so the timer ends when the socket is deleted after the client
            // disconnects.
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, body, sent = qsizetype(0)]() mutable {
                if (sent < body.size())
                    socket->write(body.mid(sent++, 1));
            });
            timer->start(1000);
            return;
        }
        socket->write(body);
        socket->disconnectFromHost();
    }
};

ModelHubTestServer::ModelHubTestServer()
    : m_thread(std::make_unique<QThread>())
{
    m_worker = new Worker;
    m_port = startServerThread(*m_thread, m_worker);
}

ModelHubTestServer::~ModelHubTestServer()
{
    stopServerThread(*m_thread, m_worker);
}

void ModelHubTestServer::addRepository(const QString& repository, const QMap<QString, QByteArray>& files)
{
    std::lock_guard lock(m_worker->mutex);
    // Replaces all files of a repository added before under the same name.
    m_worker->repositories[repository] = files;
}

void ModelHubTestServer::setFault(Fault fault, const QString& file)
{
    std::lock_guard lock(m_worker->mutex);
    m_worker->fault = fault;
    m_worker->faultFile = file;
    m_worker->faultSpent = false;
    // Brings the hub back after cutThenGone.
    m_worker->gone = false;
}

void ModelHubTestServer::setAccessToken(const QByteArray& token)
{
    std::lock_guard lock(m_worker->mutex);
    m_worker->accessToken = token;
}

void ModelHubTestServer::setContentHost(const QString& host)
{
    std::lock_guard lock(m_worker->mutex);
    m_worker->contentHost = host;
}

void ModelHubTestServer::hold(const QString& file)
{
    std::lock_guard lock(m_worker->mutex);
    m_worker->held = file;
}

void ModelHubTestServer::release()
{
    // Sockets may be used only from their own thread, so the answers are sent there; called from
    // another thread, this returns before they go out.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] {
        std::lock_guard lock(worker->mutex);
        worker->held.clear();
        // Parked requests meet the fault set at release, not the one set when they arrived, and
        // are not logged again.
        for (const auto& [socket, request] : std::exchange(worker->waiting, {})) {
            if (socket)
                worker->serve(socket, request);
        }
    });
}

QUrl ModelHubTestServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QList<ModelHubTestServer::Request> ModelHubTestServer::requests() const
{
    // Returns a copy, which later requests do not change.
    std::lock_guard lock(m_worker->mutex);
    return m_worker->requests;
}
