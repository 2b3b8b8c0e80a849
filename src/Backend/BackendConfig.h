#pragma once

#include "Platform/Foundation/RuntimeSettings.h"
#include "Platform/Http/HttpClient.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

// Where the hosted backend is and how a client introduces itself to it. Shared by every client
// of the backend (account, cloud rescue, telemetry, feedback), none of which needs the concrete
// account backend for it.
struct BackendConfig
{
    QUrl baseURL;
    QString apiKey;
    QUrl signInURL;

    bool operator==(const BackendConfig& other) const = default;

    // The build's backend address and client key; the sign-in page is MIRVANE_SIGNIN_URL
    // when that is an https address, else the website's login page.
    static BackendConfig production(const RuntimeSettings& settings);

    // `path` appended to the base URL as one more path component.
    QUrl endpoint(const QString& path) const;
    // A POST to the endpoint with the "apikey" and JSON "Content-Type" headers and the
    // compact body (none when `body` is null), time-out 60 s.
    HttpRequest request(const QString& path, const QJsonObject* body) const;
};
