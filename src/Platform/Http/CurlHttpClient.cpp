/*
 * Runs one blocking HTTP exchange per call on a libcurl easy handle of its own. Both public calls
 * end in perform, which checks the address and the stop token, sets the options, runs the transfer
 * and turns libcurl's code into an HttpResult. During the transfer libcurl calls back for headers,
 * body and progress, and these callbacks share one Exchange on perform's stack. Body bytes are
 * gathered there or, for a streamed answer, handed to the sink after its head. The body callback
 * can end a transfer just by its return value, so it leaves a flag that tells perform why.
 */
#include "Platform/Http/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace {

// Needs no lock: libcurl runs the callbacks on the thread that is inside curl_easy_perform, and
// the Exchange outlives that call.
struct Exchange
{
    CURL* curl = nullptr;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::stop_token stop;
    qint64 maxBodyBytes = 0;
    bool overLimit = false;
    // Set for a streamed answer: the body goes there instead of into `body`.
    const HttpBodySink* sink = nullptr;
    bool headHanded = false;
    bool refused = false;
};

// Reached from the first body piece, when the headers are complete, and again from later pieces,
// which pass straight through. The flag is set before the sink is called, so the sink sees the
// head at most once.
bool handHead(Exchange& exchange)
{
    if (exchange.headHanded)
        return true;
    exchange.headHanded = true;
    HttpResponse head;
    long status = 0;
    curl_easy_getinfo(exchange.curl, CURLINFO_RESPONSE_CODE, &status);
    head.status = static_cast<int>(status);
    head.headers = exchange.headers;
    return exchange.sink->head(head);
}

size_t collectBody(char* data, size_t size, size_t count, void* context)
{
    auto* exchange = static_cast<Exchange*>(context);
    const auto length = static_cast<qsizetype>(size * count);
    if (exchange->sink) {
        // A short count makes libcurl stop the transfer.
        if (!handHead(*exchange) || !exchange->sink->piece(data, length)) {
            exchange->refused = true;
            return 0;
        }
        return size * count;
    }
    // Checked before appending, so the kept body never exceeds the limit: with a limit of 10 and 8
    // bytes held, a piece of 2 is kept and a piece of 3 ends the transfer.
    if (exchange->maxBodyBytes > 0 && exchange->body.size() + length > exchange->maxBodyBytes) {
        exchange->overLimit = true;
        return 0;
    }
    exchange->body.append(data, length);
    return size * count;
}

size_t collectHeader(char* data, size_t size, size_t count, void* context)
{
    auto* exchange = static_cast<Exchange*>(context);
    const QByteArray line(data, static_cast<qsizetype>(size * count));
    // An interim answer (100 Continue) is followed by the real one: keep only the last.
    if (line.startsWith("HTTP/"))
        exchange->headers.clear();
    // The status line and the blank line that ends the headers normally have no colon and are
    // skipped. "Content-Type: text/html" splits at 12, and trimming removes the space and the line
    // end.
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        exchange->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return size * count;
}

// A non-zero return makes curl_easy_perform end with CURLE_ABORTED_BY_CALLBACK, which perform
// reports as cancelled.
int checkStop(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Exchange*>(context)->stop.stop_requested() ? 1 : 0;
}

HttpResult perform(const HttpRequest& request, std::stop_token stop, const HttpBodySink* sink)
{
    HttpResult result;
    if (!HttpClient::isAllowedUrl(request.url)) {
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
    exchange.curl = curl;
    exchange.stop = stop;
    exchange.maxBodyBytes = request.maxBodyBytes;
    exchange.sink = sink;

    const QByteArray url = request.url.toEncoded();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // isAllowedUrl has checked just the request's own address, so a redirect is not followed: the
    // caller gets the 3xx answer itself.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for time-outs, which would be process-wide and unsuited to
    // worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // No CURLOPT_PROXY: libcurl then takes the proxy from https_proxy, http_proxy and no_proxy.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000.0));
    // libcurl takes whole seconds and reads 0 as no limit. A stallSeconds of 0.4 would be cut to 0
    // and switch the limit off, so it is raised to 1; 2.9 becomes 2.
    if (request.stallSeconds > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1024L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1.0, request.stallSeconds)));
    }
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
    // POSTFIELDS turns the request into a POST, while CUSTOMREQUEST keeps the method name that is
    // sent. An empty body is set too for methods other than GET, giving a length of 0. libcurl
    // does not copy these bytes, so request.body must stay unchanged until the transfer ends.
    if (!request.body.isEmpty() || request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    // Appending copies the string, so the temporaries may go, but the list itself must live until
    // the transfer is over.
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
    // Progress calls are off by default; without this checkStop would never run and a stop request
    // would go unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkStop);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);

    CURLcode code = curl_easy_perform(curl);
    // An answer without a body still hands its head on.
    if (code == CURLE_OK && sink && !handHead(exchange)) {
        exchange.refused = true;
        code = CURLE_WRITE_ERROR;
    }
    // Must be read before the handle is cleaned up. It stays 0 when no answer came.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headerList);
    curl_easy_cleanup(curl);

    // Status and headers are filled in for failures as well; the body is handed over on success
    // alone.
    result.response.status = static_cast<int>(status);
    result.response.headers = std::move(exchange.headers);
    switch (code) {
    case CURLE_OK:
        result.response.body = std::move(exchange.body);
        return result;
    case CURLE_ABORTED_BY_CALLBACK:
        result.failure = HttpFailure::cancelled;
        break;
    // libcurl has one code for both limits. With a total of 60 and a stall limit of 10, either may
    // have run out, and timedOut is reported.
    case CURLE_OPERATION_TIMEDOUT:
        // A total limit of 0 leaves the stall limit as the only one that can have run out.
        result.failure
            = request.stallSeconds > 0 && request.timeoutSeconds <= 0 ? HttpFailure::stalled : HttpFailure::timedOut;
        break;
    // A refusing sink and an overgrown body both end as a write error, so the flags tell them
    // apart.
    default:
        result.failure = exchange.refused ? HttpFailure::refused
            : exchange.overLimit          ? HttpFailure::tooLarge
                                          : HttpFailure::network;
        break;
    }
    result.message = QString::fromUtf8(curl_easy_strerror(code));
    return result;
}

} // namespace

CurlHttpClient::CurlHttpClient()
{
    // The global set-up must come before the first handle; call_once makes clients built at the
    // same time wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResult CurlHttpClient::send(const HttpRequest& request, std::stop_token stop) const
{
    return perform(request, stop, nullptr);
}

HttpResult CurlHttpClient::stream(const HttpRequest& request, const HttpBodySink& sink, std::stop_token stop) const
{
    return perform(request, stop, &sink);
}
