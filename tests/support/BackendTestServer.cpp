/*
 * Answers the account requests of a client under test from state that the test sets beforehand.
 * Requests arrive on the server's thread and are handled whole in answer(), while the test's
 * thread calls the setters; m_mutex guards what they share. A sign-in passes through two maps: a
 * code leads to a token hash, and the hash to the user's email. hold() parks matching requests
 * inside answer() until release() wakes them.
 */
#include "support/BackendTestServer.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

TestHttpServer::Response json(int status, const QJsonObject& object)
{
    return {status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

} // namespace

// The callback uses the other members, so m_server is declared last: it starts after they exist
// and is destroyed before them.
BackendTestServer::BackendTestServer()
    : m_server([this](const TestHttpServer::Request& request) { return answer(request); })
{
}

BackendTestServer::~BackendTestServer()
{
    // A request still held back would otherwise stay blocked in answer() while m_server is being
    // destroyed.
    release();
}

BackendConfig BackendTestServer::config() const
{
    return {
        m_server.baseUrl(), QString::fromLatin1(apiKey), QUrl(QStringLiteral("https://mirvane.test/login?from=app"))};
}

void BackendTestServer::issueHandoff(const QString& code, const QString& challenge, const QString& email)
{
    std::lock_guard lock(m_mutex);
    m_handoffs.insert(code, {challenge, email});
}

void BackendTestServer::setRefreshStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_refreshStatus = status;
}

void BackendTestServer::queueHeartbeatStatuses(const QList<int>& statuses)
{
    std::lock_guard lock(m_mutex);
    // Appends, so a second call extends the queue instead of replacing it.
    m_heartbeatStatuses.insert(m_heartbeatStatuses.end(), statuses.begin(), statuses.end());
}

void BackendTestServer::setFeedbackStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_feedbackStatus = status;
}

void BackendTestServer::hold(const QByteArray& prefix)
{
    std::lock_guard lock(m_mutex);
    // One prefix at a time; a later call replaces it. "/auth/v1/" holds verification, refresh and
    // logout but lets heartbeats through.
    m_held = prefix;
}

void BackendTestServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_held.clear();
    }
    // Notifies after the lock is dropped, so a woken request can take the mutex at once.
    m_released.notify_all();
}

QList<TestHttpServer::Request> BackendTestServer::requests(const QByteArray& prefix) const
{
    QList<TestHttpServer::Request> matching;
    for (const auto& request : m_server.requests()) {
        if (request.path.startsWith(prefix))
            matching.append(request);
    }
    return matching;
}

void BackendTestServer::setObserver(std::function<void(const TestHttpServer::Request&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

QString BackendTestServer::base64url(const QByteArray& bytes)
{
    // Unpadded, so a 32-byte SHA-256 gives 43 characters; a challenge must be encoded the same way
    // to match.
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

TestHttpServer::Response BackendTestServer::answer(const TestHttpServer::Request& request)
{
    // The observer runs with this mutex held and must not call hold(), release() or a setter,
    // which would deadlock. Waiting gives the mutex up, so the test can still change a status
    // while the answer is held.
    std::unique_lock lock(m_mutex);
    if (m_observer)
        m_observer(request);
    m_released.wait(lock, [&] { return m_held.isEmpty() || !request.path.startsWith(m_held); });
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();

    if (request.path == "/functions/v1/handoff") {
        const QString code = body.value(QStringLiteral("code")).toString();
        const QString verifier = body.value(QStringLiteral("verifier")).toString();
        const auto handoff = m_handoffs.constFind(code);
        if (handoff == m_handoffs.constEnd())
            return json(404, {{QStringLiteral("error"), QStringLiteral("unknown code")}});
        // The challenge is the encoded SHA-256 of the verifier's text, not of decoded bytes.
        if (base64url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256)) != handoff->challenge)
            return json(400, {{QStringLiteral("msg"), QStringLiteral("verifier does not match")}});
        const QString hash = QStringLiteral("hash-") + code;
        m_tokenHashes.insert(hash, handoff->email);
        return json(200, {{QStringLiteral("token_hash"), hash}});
    }
    if (request.path == "/auth/v1/verify") {
        const QString hash = body.value(QStringLiteral("token_hash")).toString();
        if (!m_tokenHashes.contains(hash))
            return json(403, {{QStringLiteral("msg"), QStringLiteral("token has expired or is invalid")}});
        // Sign-ins and refreshes share the counter, so a refresh after the first sign-in returns
        // access-2 and refresh-2.
        ++m_issued;
        return json(200,
            {{QStringLiteral("access_token"), QStringLiteral("access-%1").arg(m_issued)},
                {QStringLiteral("refresh_token"), QStringLiteral("refresh-%1").arg(m_issued)},
                {QStringLiteral("expires_in"), 3600},
                {QStringLiteral("user"),
                    QJsonObject {{QStringLiteral("id"), QStringLiteral("user-1")},
                        {QStringLiteral("email"), m_tokenHashes.value(hash)}}}});
    }
    // The path includes the query, and the match is exact.
    if (request.path == "/auth/v1/token?grant_type=refresh_token") {
        if (m_refreshStatus != 200)
            return json(m_refreshStatus, {});
        ++m_issued;
        return json(200,
            {{QStringLiteral("access_token"), QStringLiteral("access-%1").arg(m_issued)},
                {QStringLiteral("refresh_token"), QStringLiteral("refresh-%1").arg(m_issued)},
                {QStringLiteral("expires_in"), 3600}});
    }
    if (request.path == "/auth/v1/logout")
        return {204, {}};
    if (request.path == "/functions/v1/heartbeat") {
        int status = 200;
        // With 500 and 401 queued, three heartbeats get 500, 401 and 200.
        if (!m_heartbeatStatuses.empty()) {
            status = m_heartbeatStatuses.front();
            m_heartbeatStatuses.pop_front();
        }
        return {status, {}};
    }
    if (request.path == "/functions/v1/feedback")
        return {m_feedbackStatus, {}};
    return {404, {}};
}
