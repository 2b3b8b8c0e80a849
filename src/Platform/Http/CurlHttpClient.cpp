#include "Platform/Http/CurlHttpClient.h"

#include <curl/curl.h>

#include <mutex>

namespace {

struct Exchange
{
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::stop_token stop;
    qint64 maxBodyBytes = 0;
    bool overLimit = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* context)
{
    auto* exchange = static_cast<Exchange*>(context);
    const auto length = static_cast<qsizetype>(size * count);
    if (exchange->maxBodyBytes > 0 && exchange->body.size() + length > exchange->maxBodyBytes) {
        // A short count makes libcurl stop the transfer.
        exchange->overLimit = true;
        return 0;
    }
    exchange->body.append(data, length);
    return size * count;
}

size_t collectHeader(char* data, size_t size, size_t count, void* context)
{
    const QByteArray line(data, static_cast<qsizetype>(size * count));
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        static_cast<Exchange*>(context)->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return size * count;
}

int checkStop(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Exchange*>(context)->stop.stop_requested() ? 1 : 0;
}

} // namespace

CurlHttpClient::CurlHttpClient()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResult CurlHttpClient::send(const HttpRequest& request, std::stop_token stop) const
{
    HttpResult result;
    if (!isAllowedUrl(request.url)) {
        result.failure = HttpFailure::insecureUrl;
        result.message = QStringLiteral("refused to send to a non-https address");
        return result;
    }
    if (stop.stop_requested()) {
        result.failure = HttpFailure::cancelled;
        result.message = QStringLiteral("cancelled");
        return result;
    }

    CURL* curl = curl_easy_init();
    if (!curl) {
        result.failure = HttpFailure::network;
        result.message = QStringLiteral("could not start the HTTP client");
        return result;
    }
    Exchange exchange;
    exchange.stop = stop;
    exchange.maxBodyBytes = request.maxBodyBytes;

    const QByteArray url = request.url.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000.0));
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
    if (!request.body.isEmpty() || request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_slist* headerList = nullptr;
    for (const auto& [name, value] : request.headers)
        headerList = curl_slist_append(headerList, (name + ": " + value).constData());
    // libcurl would otherwise add "Expect: 100-continue" to large bodies.
    headerList = curl_slist_append(headerList, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkStop);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headerList);
    curl_easy_cleanup(curl);

    switch (code) {
    case CURLE_OK:
        result.response.status = static_cast<int>(status);
        result.response.body = std::move(exchange.body);
        result.response.headers = std::move(exchange.headers);
        return result;
    case CURLE_ABORTED_BY_CALLBACK:
        result.failure = HttpFailure::cancelled;
        break;
    case CURLE_OPERATION_TIMEDOUT:
        result.failure = HttpFailure::timedOut;
        break;
    default:
        result.failure = exchange.overLimit ? HttpFailure::tooLarge : HttpFailure::network;
        break;
    }
    result.message = QString::fromUtf8(curl_easy_strerror(code));
    return result;
}
