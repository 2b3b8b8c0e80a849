/*
 * Exchanges block the calling thread; stream is overridden so that a body is passed on while it
 * arrives.
 */
#pragma once

#include "Platform/Http/HttpClient.h"

// HttpClient over libcurl.
class CurlHttpClient final : public HttpClient
{
public:
    CurlHttpClient();

    HttpResult send(const HttpRequest& request, std::stop_token stop = {}) const override;
    HttpResult stream(const HttpRequest& request, const HttpBodySink& sink, std::stop_token stop = {}) const override;
};
