#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <stop_token>

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // 0 sets no limit on the whole exchange (for a download of any size: see stallSeconds).
    double timeoutSeconds = 60.0;
    // The exchange is dropped when less than 1 KiB arrives in any span of this many seconds, so
    // that a trickle ends it as a silence would; 0 sets no such limit.
    double stallSeconds = 0.0;
    // The exchange is dropped once the body grows past this many bytes; 0 sets no limit.
    qint64 maxBodyBytes = 0;
};

struct HttpResponse
{
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    bool isSuccess() const { return status >= 200 && status <= 299; }
    // The first header with this name, compared without letter case.
    QByteArray header(const QByteArray& name) const;
};

enum class HttpFailure {
    none,
    // Refused before sending: not https, or plain http to a host that is not loopback.
    insecureUrl,
    timedOut,
    cancelled,
    // Could not connect, resolve, or complete the exchange (TLS failure included).
    network,
    // The body grew past the request's limit.
    tooLarge,
    // Less than 1 KiB came in a span of the request's stallSeconds.
    stalled,
    // The body sink refused a piece (for example, it could not write it).
    refused,
};

// What a streamed answer is handed to, on the calling thread, in order.
struct HttpBodySink
{
    // The status and headers, before any piece of the body; false drops the exchange.
    std::function<bool(const HttpResponse& head)> head;
    // One piece of the body; false drops the exchange.
    std::function<bool(const char* data, qsizetype size)> piece;
};

struct HttpResult
{
    HttpFailure failure = HttpFailure::none;
    QString message;
    HttpResponse response;

    bool ok() const { return failure == HttpFailure::none; }
};

// A blocking HTTPS exchange, callable from any worker thread (never the main thread).
// TLS certificates are always verified; plain http is accepted only for loopback hosts.
class HttpClient
{
public:
    virtual ~HttpClient() = default;

    // Sends the request and waits for the whole answer, the time-out, or the stop token.
    virtual HttpResult send(const HttpRequest& request, std::stop_token stop = {}) const = 0;
    // Like send, but hands the body to `sink` as it arrives instead of keeping it: the result's
    // response has the status and headers and no body. By default the whole answer is awaited
    // and handed on in one piece.
    virtual HttpResult stream(const HttpRequest& request, const HttpBodySink& sink, std::stop_token stop = {}) const;

    // Whether a URL may be used: https anywhere, http only to 127.0.0.0/8, ::1 or localhost.
    static bool isAllowedUrl(const QUrl& url);
};
