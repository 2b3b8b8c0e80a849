/*
 * Holds the parts of the HTTP layer that do not depend on a transport: header lookup, the rule for
 * permitted addresses, and a stream built on send for clients without their own.
 */
#include "Platform/Http/HttpClient.h"

#include <QHostAddress>

#include <utility>

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool HttpClient::isAllowedUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

HttpResult HttpClient::stream(const HttpRequest& request, const HttpBodySink& sink, std::stop_token stop) const
{
    HttpResult result = send(request, stop);
    if (!result.ok())
        return result;
    // Taken out first, so that neither the sink's head nor the returned result carries the body.
    const QByteArray body = std::exchange(result.response.body, {});
    if (!sink.head(result.response) || (!body.isEmpty() && !sink.piece(body.constData(), body.size()))) {
        result.failure = HttpFailure::refused;
        result.message = QStringLiteral("the answer was refused");
    }
    return result;
}
