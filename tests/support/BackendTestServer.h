#pragma once

#include "Backend/SupabaseAccountBackend.h"
#include "support/TestHttpServer.h"

#include <condition_variable>
#include <deque>

// Plays the hosted backend on 127.0.0.1: redeems hand-off codes only with the verifier whose
// SHA-256 matches the challenge the code was issued for, verifies token hashes, answers the
// refresh-token grant, logout, heartbeat and feedback. Answers of one path can be held back
// until the test releases them.
class BackendTestServer
{
public:
    static constexpr const char* apiKey = "test-api-key";

    BackendTestServer();
    ~BackendTestServer();

    // The server as base URL, the test key, and a sign-in page with a query of its own.
    BackendConfig config() const;

    // A code the hand-off function redeems for the given challenge.
    void issueHandoff(const QString& code, const QString& challenge, const QString& email);
    // Status of the refresh-token grant (200 answers with new tokens and no user).
    void setRefreshStatus(int status);
    // Statuses of the next heartbeats, in order; 200 with an empty body after them.
    void queueHeartbeatStatuses(const QList<int>& statuses);
    void setFeedbackStatus(int status);

    // Answers to requests whose path starts with `prefix` wait until release().
    void hold(const QByteArray& prefix);
    void release();

    // Received requests whose path starts with `prefix`.
    QList<TestHttpServer::Request> requests(const QByteArray& prefix = {}) const;
    // Called on the server's thread for every request, before it is answered.
    void setObserver(std::function<void(const TestHttpServer::Request&)> observer);

    static QString base64url(const QByteArray& bytes);

private:
    TestHttpServer::Response answer(const TestHttpServer::Request& request);

    struct Handoff
    {
        QString challenge;
        QString email;
    };

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QByteArray m_held;
    QMap<QString, Handoff> m_handoffs;
    QMap<QString, QString> m_tokenHashes;
    int m_refreshStatus = 200;
    int m_issued = 0;
    std::deque<int> m_heartbeatStatuses;
    int m_feedbackStatus = 200;
    std::function<void(const TestHttpServer::Request&)> m_observer;
    TestHttpServer m_server;
};
